// A recovery of a dead job's journal never removes a partial file that is not that job's: a live
// job's file made at a name the dead journal lists while the recovery runs, or another file put
// in place of one the dead job made. On the test folder's file system and on a tmpfs, which keeps
// no inode generations.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/log.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

/// An inspector through which another job acts once, the first time recovery asks whether a
/// folder is attached: by then recovery has read the journals and is about to work a partial.
struct ActingOnce : FakeVolumes {
  mutable std::function<void()> act;
  bool isMounted(const fs::path& folder) const override {
    if (auto now = std::exchange(act, {})) now();
    return FakeVolumes::isMounted(folder);
  }
};

/// Runs check on a drive of the test folder's file system, then on a tmpfs in a mount namespace
/// of its own (skipped where the system refuses one).
void onBothFileSystems(const std::function<std::string(const fs::path& drive)>& check) {
  {
    SCOPED_TRACE("the test folder's file system");
    TempDir drive;
    EXPECT_EQ(check(drive.path()), "");
  }
  SCOPED_TRACE("tmpfs");
  TempDir mountPoint;
  const std::optional<std::string> problems =
      test::withSmallDrive(mountPoint.path(), "16m", [&] { return check(mountPoint.path()); });
  if (!problems) GTEST_SKIP() << "no private mount namespace with a tmpfs here";
  EXPECT_EQ(*problems, "");
}

}  // namespace

// A dead fill listed IMG_0005.JPG's partial name; a run of the same card lists that name and makes
// its own file there while a second fill recovers the dead one's journal.
TEST(RecoveryRace, ALiveJobsPartialAtANameADeadJournalListsStays) {
  onBothFileSystems([](const fs::path& drive) -> std::string {
    test::Problems problems;
    TempDir store;
    const fs::path journals = store / "Journal";
    const fs::path partial = drive / "DCIM/IMG_0005.JPG.vessik-partial";
    fs::create_directories(partial.parent_path());
    JobJournal dead;
    dead.jobId = "dead-fill";
    dead.partials = {partial.string()};
    dead.save(journals);

    ActingOnce volumes;
    std::optional<JobLock> liveLock;
    volumes.act = [&] {
      liveLock = JobLock::tryAcquire(journals, "live-run");
      JobJournal live;
      live.jobId = "live-run";
      live.partials = {partial.string()};
      live.save(journals);  // listed before it is made, as every job does
      test::writeFile(partial, "the run's bytes");
    };
    JobJournal::recover(journals, "recovering-fill", volumes);
    if (!fs::exists(partial)) return "the live run's partial file was removed";
    problems.check(test::readFile(partial) == "the run's bytes", "the live run's file changed");
    const auto left = test::journalsIn(journals);
    problems.check(left.contains("dead-fill.json") &&
                       left.at("dead-fill.json").partials == std::vector{partial.string()},
                   "the dead journal no longer lists the name the live run holds");

    // Once the run placed its file and ended, the next recovery closes the dead journal.
    fs::rename(partial, drive / "DCIM/IMG_0005.JPG");
    fs::remove(JobJournal::fileURL(journals, "live-run"));
    liveLock.reset();
    JobJournal::recover(journals, "next-fill", volumes);
    problems.check(test::journalsIn(journals).empty(), "the dead journal stayed");
    problems.check(test::readFile(drive / "DCIM/IMG_0005.JPG") == "the run's bytes",
                   "the run's placed file changed");
    return problems.text;
  });
}

// A fill that ended with its partial files listed noted each file it made; one replaced since by
// another file (another journal folder's job made its own there) is left, with a log line.
TEST(RecoveryRace, APartialReplacedSinceAFillMadeItIsLeftAlone) {
  onBothFileSystems([](const fs::path& drive) -> std::string {
    test::Problems problems;
    TempDir store;
    TempDir main;
    const fs::path journals = store / "Journal";
    std::vector<ManifestEntry> entries;
    for (int i = 0; i < 3; ++i) {
      entries.push_back(test::recorded(main.path(), fmt::format("DCIM/IMG_{:04}.JPG", i),
                                       fmt::format("photo {}", i)));
    }
    Manifest::appendEntries(entries, main.path());
    auto volumes = std::make_shared<FakeVolumes>();
    EngineHooks hooks;
    hooks.failSync = [](int) { return true; };  // nothing is placed: the partials stay listed
    RunControl control;
    try {
      test::makeEngine(volumes, journals, hooks)
          ->fill(Destination{1, "Main", main.path()}, Destination{2, "Spare", drive},
                 CameraProfile(), "ended-fill", 4096, control, [](const EngineEvent&) {});
      problems.check(false, "the fill ended though no sync went through");
    } catch (const std::exception&) {
    }
    const fs::path replaced = drive / "DCIM/IMG_0001.JPG.vessik-partial";
    problems.check(fs::exists(replaced), "the fill left no partial file");
    fs::remove(replaced);
    test::writeFile(replaced, "another job's bytes");

    std::vector<std::string> logs;
    setLogSink([&](std::string_view line) { logs.emplace_back(line); });
    JobJournal::recover(journals, "next-fill", *volumes);
    setLogSink({});
    problems.check(test::partialsUnder(drive) == std::vector<std::string>{"DCIM/IMG_0001.JPG."
                                                                          "vessik-partial"},
                   "the fill's own partial files were not all removed, or the other one was");
    problems.check(fs::exists(replaced) && test::readFile(replaced) == "another job's bytes",
                   "the other job's file was removed");
    bool said = false;
    for (const std::string& line : logs) {
      said = said || line.find("left the partial file " + replaced.string() + " alone") !=
                         std::string::npos;
    }
    problems.check(said, "no line says the other file was left alone");
    problems.check(test::journalsIn(journals).empty(), "the ended fill's journal stayed");
    return problems.text;
  });
}
