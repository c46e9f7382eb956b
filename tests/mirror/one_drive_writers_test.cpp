// The writers that can meet on one drive (a run, a mirror, a fill, a tidy by copy): none deletes,
// truncates or places a file another job made, none records bytes it did not verify, and every
// copy keeps its source's modification time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/unique_fd.hpp"
#include "engine/tidy/tidy_file_ops.hpp"
#include "engine/vessik_engine.hpp"
#include "mirror/copy_fixtures.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::readFile;
using vessik::test::Signal;
using vessik::test::TempDir;
using vessik::test::writeFile;
using vessik::test::run::RunFixture;

namespace {

struct timespec timeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mtim;
}

void setTime(const fs::path& file, struct timespec time) {
  struct timespec times[2] = {time, time};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

bool sameTime(struct timespec a, struct timespec b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string timeText(struct timespec t) {
  return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
}

/// The user's files below root (no hidden names, manifests or partial files), by path.
std::map<std::string, std::string> userFiles(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto& [rel, bytes] : test::filesUnder(root)) {
    const std::string name = fs::path(rel).filename().string();
    if (name.front() == '.' || name == Manifest::fileName) continue;
    out[rel] = bytes;
  }
  return out;
}

/// Every manifest entry of root names a file there holding the recorded bytes, every user file
/// is recorded once, and the files hold each of expected (their hashes) once.
void expectExact(const fs::path& root, const std::multiset<std::string>& expected) {
  SCOPED_TRACE(root.string());
  const std::map<std::string, std::string> files = userFiles(root);
  std::map<std::string, int> recorded;
  for (const ManifestEntry& entry : Manifest::load(root).entries) {
    ++recorded[entry.path];
    auto file = files.find(entry.path);
    if (file == files.end()) {
      ADD_FAILURE() << entry.path << " is recorded but not there";
      continue;
    }
    EXPECT_EQ(sha256Hex(file->second), entry.sha256) << entry.path << " holds other bytes";
    EXPECT_EQ(static_cast<std::int64_t>(file->second.size()), entry.size) << entry.path;
  }
  std::multiset<std::string> held;
  for (const auto& [rel, bytes] : files) {
    EXPECT_EQ(recorded[rel], 1) << rel << " is not recorded exactly once";
    held.insert(sha256Hex(bytes));
  }
  EXPECT_EQ(held, expected);
  for (auto& [rel, bytes] : test::filesUnder(root)) {
    EXPECT_EQ(rel.find(".vessik-partial"), std::string::npos) << rel << " was left behind";
  }
}

/// A card of two files and a second drive ("T7") holding another card's files under the same
/// names, dated as this card's folder is: a mirror of T7 onto the run's copy ("T9") carries them
/// to the very names the run writes.
struct SharedNames {
  RunFixture run{1};
  fs::path t7 = run.dir / "T7";
  fs::path t9 = run.copies[0];
  Destination a{1, "T7", t7};
  Destination b{2, "T9", t9};
  std::vector<std::string> names{"IMG_0001.JPG", "IMG_0002.JPG"};
  std::vector<std::string> card;   // this card's bytes, by name
  std::vector<std::string> other;  // T7's
  std::shared_ptr<VessikEngine> mirrorEngine(EngineHooks hooks = EngineHooks::none()) const {
    // A journal folder of its own: what meets here is the drive, not the journals.
    return std::make_shared<VessikEngine>(run.volumes, run.dates, run.dir / "MirrorJournal",
                                          std::move(hooks));
  }

  SharedNames() {
    for (const std::string& name : names) {
      card.push_back(run.add("DCIM/100CANON/" + name, 20000));
      other.push_back(test::run::content("T7/" + name, 20000));
      writeFile(t7 / test::run::cardFolder / name, other.back());
    }
  }
};

}  // namespace

TEST(OneDriveWriters, ARunAndAMirrorWritingTheSameNamesEachRecordOnlyTheirOwnBytes) {
  SharedNames drives;
  // Compared while T9 is empty: the mirror will carry both of T7's files to their names there.
  RunControl fresh;
  const MirrorPlan plan = drives.mirrorEngine()->mirrorPlan(drives.a, drives.b, false, fresh, {});
  ASSERT_EQ(plan.missingOnB.size(), 2u);

  // The run is held once its batch is written, synced and read back, just before it is placed;
  // the mirror, started then, is held in the middle of its first file.
  Signal runHeld, mirrorHeld, mirrorGo;
  RunControl runControl;
  drives.run.hooks.syncBatch = [&](int) { runControl.pause(); };
  std::optional<RunSummary> runSummary;
  std::string runError;
  std::thread runThread([&] {
    try {
      runSummary = drives.run.engine()->perform(drives.run.request(4096), runControl,
                                                [&](const EngineEvent& event) {
                                                  if (event.kind() == EngineEvent::Kind::paused)
                                                    runHeld.give();
                                                });
    } catch (const std::exception& error) {
      runError = error.what();
    }
  });
  runHeld.await();

  EngineHooks mirrorHooks;
  bool held = false;
  mirrorHooks.afterChunk = [&](const std::string&) {
    if (std::exchange(held, true)) return;
    mirrorHeld.give();
    mirrorGo.await();
  };
  RunControl mirrorControl;
  std::optional<MirrorSummary> mirrorSummary;
  std::string mirrorError;
  std::thread mirrorThread([&] {
    try {
      mirrorSummary = drives.mirrorEngine(mirrorHooks)
                          ->mirror(plan, "mirror-job", 4096, mirrorControl, [](auto&&) {});
    } catch (const std::exception& error) {
      mirrorError = error.what();
    }
  });
  mirrorHeld.await();
  runControl.resume();
  runThread.join();
  mirrorGo.give();
  mirrorThread.join();

  ASSERT_TRUE(runSummary) << runError;
  ASSERT_TRUE(mirrorSummary) << mirrorError;
  EXPECT_EQ(runSummary->verdict, RunVerdict::clearCard(1));
  EXPECT_TRUE(mirrorSummary->isClean());
  EXPECT_EQ(mirrorSummary->copiedToB, 2);
  // The run's files under their names, the mirror's beside them: each once, each recorded with
  // its own bytes.
  for (std::size_t i = 0; i < drives.names.size(); ++i) {
    EXPECT_EQ(readFile(drives.run.landed(1, drives.names[i])), drives.card[i]);
  }
  std::multiset<std::string> both;
  for (const std::string& bytes : drives.card) both.insert(sha256Hex(bytes));
  for (const std::string& bytes : drives.other) both.insert(sha256Hex(bytes));
  expectExact(drives.t9, both);
  EXPECT_TRUE(test::journalsIn(drives.run.journal).empty());
  EXPECT_TRUE(test::journalsIn(drives.run.dir / "MirrorJournal").empty());
}

// A mirror waiting its turn while a run of the same card carries to the drive it fills finds the
// run's files there by their bytes: each is on the drive once, recorded once, and not counted as
// the mirror's. A name taken by other bytes still gets the mirror's copy beside it.
TEST(OneDriveWriters, AMirrorThatWaitedForARunFindsTheFilesItPlacedByTheirBytes) {
  SharedNames drives;
  // T7 holds this card's first file (an earlier run's copy) and other bytes under the second name.
  writeFile(drives.t7 / test::run::cardFolder / drives.names[0], drives.card[0]);
  RunControl fresh;
  const MirrorPlan plan = drives.mirrorEngine()->mirrorPlan(drives.a, drives.b, false, fresh, {});
  ASSERT_EQ(plan.missingOnB.size(), 2u);

  // Paused before it starts, as the app's turn does; the run carries the card while it waits.
  RunControl mirrorControl;
  mirrorControl.pause();
  std::optional<RunSummary> runSummary;
  const MirrorSummary mirrorSummary = drives.mirrorEngine()->mirror(
      plan, "mirror-job", 4096, mirrorControl, [&](const EngineEvent& event) {
        if (event.kind() != EngineEvent::Kind::paused || runSummary) return;
        RunControl runControl;
        runSummary =
            drives.run.engine()->perform(drives.run.request(4096), runControl, [](auto&&) {});
        mirrorControl.resume();
      });

  ASSERT_TRUE(runSummary);
  EXPECT_EQ(runSummary->verdict, RunVerdict::clearCard(1));
  EXPECT_TRUE(mirrorSummary.isClean());
  EXPECT_EQ(mirrorSummary.copiedToB, 1);
  std::multiset<std::string> held{sha256Hex(drives.card[0]), sha256Hex(drives.card[1]),
                                  sha256Hex(drives.other[1])};
  expectExact(drives.t9, held);
  EXPECT_TRUE(test::journalsIn(drives.run.dir / "MirrorJournal").empty());
}

// A mirror paused in the middle of its plan for another job's turn has every file it placed on
// the receiving drive's records before it waits: a run of the same card started then finds them
// there by the records, copies only the rest, and no file lands twice.
TEST(OneDriveWriters, AMirrorPausedMidPlanRecordsWhatItPlacedBeforeARunReadsTheDrive) {
  RunFixture run{1};
  const fs::path t7 = run.copies[0];
  const fs::path t9 = run.dir / "T9";
  // More files than one batch of the mirror holds (256), so a batch is placed before the pause.
  const int count = 260;
  std::multiset<std::string> hashes;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
    const std::string bytes = run.add("DCIM/100CANON/" + name, 600);
    writeFile(t9 / test::run::cardFolder / name, bytes);  // an earlier run's copy
    hashes.insert(sha256Hex(bytes));
  }
  const Destination a{1, "T7", t7};
  const Destination b{2, "T9", t9};
  const auto mirrorEngine = [&](EngineHooks hooks) {
    return std::make_shared<VessikEngine>(run.volumes, run.dates, run.dir / "MirrorJournal",
                                          std::move(hooks));
  };
  RunControl fresh;
  const MirrorPlan plan = mirrorEngine({})->mirrorPlan(a, b, false, fresh, {});
  ASSERT_EQ(plan.missingOnA.size(), static_cast<std::size_t>(count));

  // Paused once its first batch is written, as the app pauses it while it copies.
  RunControl mirrorControl;
  EngineHooks hooks;
  bool pausedOnce = false;
  hooks.failSync = [&](int) {
    if (!std::exchange(pausedOnce, true)) mirrorControl.pause();
    return false;
  };
  int placed = 0;
  int placedBeforeWait = 0;
  std::size_t recordedBeforeWait = 0;
  std::optional<RunSummary> runSummary;
  const MirrorSummary mirrorSummary = mirrorEngine(hooks)->mirror(
      plan, "mirror-job", 4096, mirrorControl, [&](const EngineEvent& event) {
        if (event.kind() == EngineEvent::Kind::file) ++placed;
        if (event.kind() != EngineEvent::Kind::paused || runSummary) return;
        placedBeforeWait = placed;
        recordedBeforeWait = Manifest::load(t7).entries.size();
        RunControl runControl;
        runSummary = run.engine()->perform(run.request(4096), runControl, [](auto&&) {});
        mirrorControl.resume();
      });

  ASSERT_TRUE(runSummary);
  EXPECT_GT(placedBeforeWait, 0);
  EXPECT_EQ(recordedBeforeWait, static_cast<std::size_t>(placedBeforeWait));
  EXPECT_EQ(runSummary->verdict, RunVerdict::clearCard(1));
  EXPECT_EQ(runSummary->alreadyPresent, placedBeforeWait);
  EXPECT_EQ(runSummary->copied, count - placedBeforeWait);
  EXPECT_TRUE(mirrorSummary.isClean());
  EXPECT_EQ(mirrorSummary.copiedToA, placedBeforeWait);
  expectExact(t7, hashes);
  EXPECT_TRUE(test::journalsIn(run.journal).empty());
  EXPECT_TRUE(test::journalsIn(run.dir / "MirrorJournal").empty());
}

namespace {

/// One writer of copies, carrying a source file to a final name on a drive.
struct Copier {
  std::string name;
  /// Sets up a source file dated `time` whose copy the writer places at the returned path, with
  /// its expected bytes.
  std::function<std::pair<fs::path, std::string>(const fs::path& dir, struct timespec time)> set;
  /// Carries it; the error's words when it failed.
  std::function<std::string(const fs::path& dir)> carry;
};

std::vector<Copier> writers() {
  const std::string folder = test::run::cardFolder;
  std::vector<Copier> out;

  // A run from a card: the copy lands under the card's name in its dated folder.
  out.push_back(Copier{"run from a card",
                       [folder](const fs::path& dir, struct timespec time) {
                         const std::string bytes = test::run::content("card", 30000);
                         writeFile(dir / "card/DCIM/100CANON/IMG_0001.JPG", bytes);
                         setTime(dir / "card/DCIM/100CANON/IMG_0001.JPG", time);
                         fs::create_directories(dir / "c1");
                         return std::pair{dir / "c1" / folder / "IMG_0001.JPG", bytes};
                       },
                       [](const fs::path& dir) -> std::string {
                         auto volumes = std::make_shared<test::plan::FakeVolumes>();
                         auto dates = std::make_shared<test::plan::FakeDates>();
                         VessikEngine engine(volumes, dates, dir / "Journal");
                         RunRequest request = test::plan::request(dir / "card", {dir / "c1"});
                         request.jobId = RunRequest::newJobId();
                         request.chunkSize = 4096;
                         RunControl control;
                         RunSummary summary = engine.perform(request, control, [](auto&&) {});
                         return summary.verdict == RunVerdict::clearCard(1) ? "" : "not clear";
                       }});

  // A run from a phone: its download is new, the phone's own date stands.
  out.push_back(Copier{"run from a phone",
                       [folder](const fs::path& dir, struct timespec time) {
                         const std::string bytes = test::run::content("phone", 30000);
                         writeFile(dir / "phone/IMG_0001.JPG", bytes);
                         fs::create_directories(dir / "c1");
                         (void)time;  // the fake phone reports the card's day as every file's date
                         return std::pair{dir / "c1" / folder / "IMG_0001.JPG", bytes};
                       },
                       [](const fs::path& dir) -> std::string {
                         auto volumes = std::make_shared<test::plan::FakeVolumes>();
                         auto dates = std::make_shared<test::plan::FakeDates>();
                         VessikEngine engine(volumes, dates, dir / "Journal");
                         auto phone = std::make_shared<test::run::FakePhone>();
                         phone->backing = dir / "phone";
                         RunRequest request = test::plan::request(dir / "phone", {dir / "c1"});
                         request.device = phone;
                         request.jobId = RunRequest::newJobId();
                         request.chunkSize = 4096;
                         RunControl control;
                         RunSummary summary = engine.perform(request, control, [](auto&&) {});
                         return summary.verdict == RunVerdict::clearCard(1) ? "" : "not clear";
                       }});

  // A mirror: the file one drive lacks, at its path on the other.
  out.push_back(Copier{
      "mirror",
      [](const fs::path& dir, struct timespec time) {
        const std::string bytes = test::run::content("mirror", 30000);
        writeFile(dir / "a/2024/clip.mov", bytes);
        setTime(dir / "a/2024/clip.mov", time);
        fs::create_directories(dir / "c1");
        return std::pair{dir / "c1/2024/clip.mov", bytes};
      },
      [](const fs::path& dir) -> std::string {
        auto volumes = std::make_shared<test::plan::FakeVolumes>();
        VessikEngine engine(volumes, std::make_shared<test::plan::FakeDates>(), dir / "Journal");
        RunControl control;
        const Destination a{1, "A", dir / "a"};
        const Destination b{2, "B", dir / "c1"};
        MirrorSummary summary = engine.mirror(engine.mirrorPlan(a, b, false, control, {}),
                                              "mirror-job", 4096, control, [](auto&&) {});
        return summary.isClean() && summary.copiedToB == 1 ? "" : "not clean";
      }});

  // A fill: the file the first copy records and the second lacks.
  out.push_back(Copier{"fill",
                       [](const fs::path& dir, struct timespec time) {
                         const std::string bytes = test::run::content("fill", 30000);
                         Manifest::appendEntries(
                             {test::recorded(dir / "from", "2024/photo.jpg", bytes)}, dir / "from");
                         setTime(dir / "from/2024/photo.jpg", time);
                         fs::create_directories(dir / "c1");
                         return std::pair{dir / "c1/2024/photo.jpg", bytes};
                       },
                       [](const fs::path& dir) -> std::string {
                         auto volumes = std::make_shared<test::plan::FakeVolumes>();
                         VessikEngine engine(volumes, std::make_shared<test::plan::FakeDates>(),
                                             dir / "Journal");
                         RunControl control;
                         RunSummary summary = engine.fill(
                             Destination{1, "From", dir / "from"}, Destination{2, "To", dir / "c1"},
                             CameraProfile(), "fill-job", 4096, control, [](auto&&) {});
                         return summary.verdict == RunVerdict::clearCard(2) ? "" : "not clear";
                       }});

  // A tidy by copy: one file to its new place.
  out.push_back(Copier{"tidy by copy",
                       [](const fs::path& dir, struct timespec time) {
                         const std::string bytes = test::run::content("tidy", 30000);
                         writeFile(dir / "incoming/clip.mp4", bytes);
                         setTime(dir / "incoming/clip.mp4", time);
                         return std::pair{dir / "c1/2024/clip.mp4", bytes};
                       },
                       [](const fs::path& dir) -> std::string {
                         RunControl control;
                         Tidy::copyVerified(dir / "incoming/clip.mp4", dir / "c1/2024/clip.mp4",
                                            control);
                         return "";
                       }});
  return out;
}

/// The one copy the writer placed on the drive (c1): beside files whose name ends as a partial's,
/// it holds that file alone, with bytes, and its manifest, when the writer keeps one, records it
/// with them and nothing else.
void expectPlacedOnly(const fs::path& drive, const std::string& bytes) {
  std::vector<std::string> placed;
  for (const auto& [rel, held] : userFiles(drive)) {
    if (rel.ends_with(".vessik-partial")) continue;
    placed.push_back(rel);
    EXPECT_EQ(held, bytes) << rel;
  }
  ASSERT_EQ(placed.size(), 1u);
  if (!fs::exists(drive / Manifest::fileName)) return;
  const std::vector<ManifestEntry> entries = Manifest::load(drive).entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, placed[0]);
  EXPECT_EQ(entries[0].sha256, sha256Hex(bytes));
}

}  // namespace

TEST(OneDriveWriters, EveryCopyKeepsItsSourcesModificationTime) {
  const struct timespec sourceTime { 1714737600, 123456789 };  // 2024-05-03 12:00:00.123456789
  for (const Copier& writer : writers()) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    const auto [placed, bytes] = writer.set(dir.path(), sourceTime);
    ASSERT_EQ(writer.carry(dir.path()), "");
    ASSERT_EQ(readFile(placed), bytes);
    const struct timespec expected = writer.name == "run from a phone"
                                         ? timespec{static_cast<time_t>(test::run::cardDay), 0}
                                         : sourceTime;
    EXPECT_TRUE(sameTime(timeOf(placed), expected))
        << timeText(timeOf(placed)) << " instead of " << timeText(expected);
  }
}

TEST(OneDriveWriters, AFileAtThePartialNameIsAnotherJobsAndIsLeftAsItIs) {
  for (const Copier& writer : writers()) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    const auto [placed, bytes] = writer.set(dir.path(), timespec{1714737600, 0});
    // Another job's partial file at the first partial name, and a link at the second.
    const fs::path theirs = placed.string() + ".vessik-partial";
    const fs::path linked = placed.string() + "-2.vessik-partial";
    writeFile(theirs, "another job's bytes, half written");
    // Held as its live writer holds it (a tidy takes one nobody holds for a killed tidy's).
    const UniqueFd writing(::open(theirs.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writing.get(), LOCK_EX | LOCK_NB), 0);
    writeFile(dir / "elsewhere", "precious");
    fs::create_symlink(dir / "elsewhere", linked);
    struct stat before {};
    ASSERT_EQ(::lstat(theirs.c_str(), &before), 0);

    ASSERT_EQ(writer.carry(dir.path()), "");
    expectPlacedOnly(dir / "c1", bytes);
    struct stat after {};
    ASSERT_EQ(::lstat(theirs.c_str(), &after), 0) << "deleted";
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    EXPECT_EQ(readFile(theirs), "another job's bytes, half written");
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(readFile(dir / "elsewhere"), "precious");
  }
}
