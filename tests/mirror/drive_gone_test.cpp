// A receiving drive that goes in the middle of a mirror or a fill, as a desktop's disk service
// takes a drive pulled or ejected by force (a lazy unmount), leaving its mount point folder on the
// computer's own disk: the work ends naming the drive gone, that folder gets nothing, the drive
// holds only what the job's journal vouches for, and the next job once it is back finishes it.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::Problems;
using vessik::test::TempDir;

namespace {

constexpr int photoCount = 4;

std::string photoName(int i) { return fmt::format("DCIM/{}.jpg", i); }
std::string photoBytes(int i) { return std::string(64 * 1024, static_cast<char>('a' + i)); }

/// The drive as the carry meets it: a folder bound at a mount point, taken away while the second
/// file is written.
struct GoneDrive {
  GoneDrive() {
    fs::create_directories(drive);
    fs::create_directories(mountPoint);
    for (int i = 0; i < photoCount; ++i) source.put(photoName(i), photoBytes(i));
  }

  std::shared_ptr<VessikEngine> engineTakingTheDrive() {
    EngineHooks hooks;
    hooks.afterChunk = [this](const std::string& rel) {
      if (rel == photoName(1) && !taken) taken = test::takeDriveAway(mountPoint);
    };
    return test::makeEngine(volumes, journals, std::move(hooks));
  }

  /// What the first job leaves: nothing in the mount point folder, and on the drive only partial
  /// files its journal lists (besides the comparison's index, made while the drive was there).
  void checkLeft(Problems& p, const std::string& jobId) const {
    p.check(taken, "the drive was taken away");
    p.check(fs::is_empty(mountPoint), "the mount point folder holds nothing");
    const auto journal = test::journalsIn(journals);
    p.check(journal.count(jobId + ".json") == 1, "the job's journal stays");
    if (!journal.count(jobId + ".json")) return;
    std::set<std::string> listed;
    for (const auto& partial : journal.at(jobId + ".json").partials) listed.insert(partial);
    for (const auto& [rel, bytes] : test::filesUnder(drive)) {
      if (rel == DriveIndex::fileName) continue;
      p.check(listed.count((mountPoint / rel).string()) == 1,
              rel + " on the drive is a partial file the journal lists");
    }
  }

  /// What the drive holds once the next job has run: every file once, whole and recorded.
  void checkComplete(Problems& p) const {
    JobJournal::recover(journals, "", [](const fs::path&) { return true; });
    auto held = test::filesUnder(drive);
    for (int i = 0; i < photoCount; ++i) {
      p.check(held.count(photoName(i)) && held[photoName(i)] == photoBytes(i),
              photoName(i) + " is on the drive whole");
    }
    for (const auto& [rel, bytes] : held) {
      p.check(rel.find("_2") == std::string::npos, rel + " is not a second copy");
    }
    p.check(test::partialsUnder(drive).empty(), "no partial file is left");
    p.check(Manifest::load(drive).entries.size() == photoCount, "every file is recorded");
  }

  TempDir dir;
  fs::path drive = dir / "drive";    // what the drive holds, seen from outside the mount
  fs::path mountPoint = dir / "T9";  // where it is mounted
  fs::path journals = dir / "Journal";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  Drive source{1, "Main"};
  Destination target{2, "T9", mountPoint};
  bool taken = false;
};

/// One writer that carries to the drive: prepare runs before the drive is bound; run carries and
/// throws (the first job) or returns whether it ended clean (the second).
struct Writer {
  const char* name;
  std::function<void(GoneDrive&)> prepare;
  std::function<bool(VessikEngine&, GoneDrive&, const std::string& jobId, Events&)> run;
  /// The error the first job ends with, and the events it sends first (in order, among others).
  std::function<EngineError(const GoneDrive&)> error;
  std::vector<std::string> lastEvents;
  /// The first job's words: the drive that went, that nothing is lost, what to do.
  std::string words;
};

}  // namespace

TEST(GoneDrive, EveryCarryEndsNamingTheDriveAndWritesNothingWhereItWas) {
  RunControl control;
  const auto mirror = [&control](VessikEngine& engine, GoneDrive& t, const std::string& jobId,
                                 Events& events) {
    MirrorPlan plan =
        engine.mirrorPlan(t.source.destination, t.target, false, control, [](const auto&) {});
    return engine.mirror(plan, jobId, 4096, control, events.emit()).isClean();
  };
  const auto fill = [&control](VessikEngine& engine, GoneDrive& t, const std::string& jobId,
                               Events& events) {
    RunSummary summary = engine.fill(t.source.destination, t.target, CameraProfile(), jobId, 4096,
                                     control, events.emit());
    return summary.verdict == RunVerdict::clearCard(2);
  };
  const Writer writers[] = {
      {"mirror",
       [](GoneDrive&) {},
       mirror,
       [](const GoneDrive& t) { return EngineError::sourceMissing(t.mountPoint.string()); },
       {},
       "T9 went missing mid-mirror. Plug it back in and copy again; nothing was lost."},
      {"fill",
       [](GoneDrive& t) {
         test::Files files;
         for (int i = 0; i < photoCount; ++i) files.emplace_back(photoName(i), photoBytes(i));
         t.source.record(files);
       },
       fill,
       [](const GoneDrive&) { return EngineError::noDestinations(); },
       {"waitingForDrive", "error"},
       "T9 went missing mid-copy. Plug it back in and copy again; nothing was lost."},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    GoneDrive t;
    writer.prepare(t);
    auto result = test::withBoundDrive(t.drive, t.mountPoint, [&] {
      Problems p;
      auto engine = t.engineTakingTheDrive();
      Events first;
      try {
        writer.run(*engine, t, "first", first);
        p.check(false, "the first job ends in an error");
      } catch (const EngineError& e) {
        p.check(e == writer.error(t) && e.message() == writer.words,
                "the first job ends with " + writer.words + ", not " + e.message());
      }
      for (const EngineEvent& event : first.list) {
        if (event.kind() != EngineEvent::Kind::error) continue;
        p.check(event.get<EngineEvent::Kind::error>().message == writer.words,
                "the error event says " + writer.words);
      }
      for (const auto& file : first.files()) {
        p.check(file.check != CopyCheck::ok, file.sourcePath + " is not counted as copied");
      }
      const auto kinds = first.kinds();
      p.check(kinds.size() >= writer.lastEvents.size() &&
                  std::equal(writer.lastEvents.begin(), writer.lastEvents.end(),
                             kinds.end() - static_cast<long>(writer.lastEvents.size())),
              "the first job's last events name the drive missing");
      t.checkLeft(p, "first");

      if (!test::bindDrive(t.drive, t.mountPoint)) return std::string("could not plug it again");
      Events second;
      p.check(writer.run(*engine, t, "second", second), "the second job ends clean");
      t.checkComplete(p);
      return p.text;
    });
    if (!result) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*result, "");
  }
}
