/*
 * Exercises the two-way mirror end to end: a comparison of two drives yields a plan, the engine
 * carries that plan out, and the files, manifests, indexes, journals and events left behind are
 * checked. The drives are temporary folders with real files in them, while a fake volume list
 * decides which count as mounted. The fixture holds the engine, the journal folder, the run
 * control and the event recorder that its helpers share within one test. The interruption tests
 * build a second engine with failure hooks over the same journal folder, so that a later mirror or
 * a replay meets the journal the first one left. A plan goes stale when files change after the
 * comparison, and several tests rely on exactly that gap.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/sha256.hpp"
#include "engine/mirror/carry.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

using Strings = std::vector<std::string>;

// Members are initialised in declaration order, and that order matters: the journal path is built
// from the temporary store, and the engine from both the volumes and the journal path. GoogleTest
// builds a new fixture for each test, so a stopped control or a changed mount list does not reach
// the next one.
class Mirror : public testing::Test {
 protected:
  // Compares with a control of its own, so a pause or stop set on the fixture's control touches
  // only the mirror. With thorough set, the plan can carry hashes that the copy is later held to.
  MirrorPlan compare(bool thorough = false) {
    RunControl fresh;
    return engine->mirrorPlan(a.destination, b.destination, thorough, fresh, {});
  }

  // Events pile up in the shared recorder over successive calls, so a test that runs more than
  // once must clear the list between runs.
  MirrorSummary run(const MirrorPlan& plan, const std::string& jobId = "mirror-job") {
    return engine->mirror(plan, jobId, 4096, control, events.emit());
  }

  /// The files of a drive a user sees: no hidden files, manifests or partials.
  static std::map<std::string, std::string> userFiles(const Drive& drive) {
    std::map<std::string, std::string> out;
    for (auto& [rel, content] : test::filesUnder(drive.dir.path())) {
      // The dot test looks at the first character of the whole relative path, so it hides dot
      // names at the top of the drive; a hidden file inside an ordinary folder would still be
      // listed. The manifest too is skipped only at the root.
      if (rel.front() == '.' || rel == "vessik-manifest.json") continue;
      out[rel] = content;
    }
    return out;
  }

  /// A drive's contents as a set of (content) with their counts, paths aside.
  static std::multiset<std::string> contents(const Drive& drive) {
    std::multiset<std::string> out;
    for (auto& [rel, content] : userFiles(drive)) out.insert(content);
    return out;
  }

  TempDir store;
  fs::path journals = store / "Journal";
  // Kept as a shared pointer so that a test can change the mount list after the engine was built
  // with it, and so that further engines can see the same volumes.
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  std::shared_ptr<VessikEngine> engine = test::makeEngine(volumes, journals);
  RunControl control;
  Events events;
  Drive a{1, "Red"};
  Drive b{2, "Blue"};
};

}  // namespace

TEST_F(Mirror, APlanInStepExaminesNoDriveAndOnlySaysDone) {
  MirrorPlan plan;
  plan.a = a.destination;
  plan.b = b.destination;
  // Both drives are reported gone, so a mirror that checked either one would fail here instead of
  // returning an empty summary.
  volumes->unmounted = {a.dir.path(), b.dir.path()};
  MirrorSummary summary = run(plan);
  EXPECT_EQ(summary, MirrorSummary{});
  EXPECT_EQ(events.kinds(), Strings{"copyDone"});
  EXPECT_FALSE(fs::exists(a / "vessik-manifest.json"));
  EXPECT_FALSE(b.hasIndexFile());
  EXPECT_TRUE(test::journalsIn(journals).empty());
}

// Covers both directions in one run, with a recorded and an unrecorded source on the same drive,
// because the two get their manifest entries in different ways.
TEST_F(Mirror, EachDriveReceivesTheOthersFilesFirstAThenBWithRecordsAndIndex) {
  a.put("2024/a1.jpg", "alpha one");
  a.put("shared.jpg", "both");
  b.put("shared.jpg", "both");
  b.put("clips/b1.mov", "bravo clip");
  b.put("clips/b2.mov", "bravo clip two");
  // B's manifest knows b1 (capture date, camera, original name); b2 is unrecorded.
  ManifestEntry known = test::recorded(b.dir.path(), "clips/b1.mov", "bravo clip", "GoPro");
  // The original name differs from the file's present name, so the later check can tell a copied
  // record from one rebuilt from the path.
  known.originalName = "GX010001.MP4";
  known.fingerprint = "fp";
  Manifest::appendEntries({known}, b.dir.path());
  // A fixed date, far from the time of the test, shows that the entry takes the source's
  // modification date and not the moment of copying.
  test::setModificationTime(b / "clips/b2.mov", 1700000000);

  MirrorPlan plan = compare();
  // shared.jpg has the same path and bytes on both drives and so is missing on neither, which
  // leaves two files for A and one for B.
  ASSERT_EQ(plan.missingOnA.size(), 2u);
  ASSERT_EQ(plan.missingOnB.size(), 1u);
  MirrorSummary summary = run(plan, "job-both");

  EXPECT_EQ(summary.copiedToA, 2);
  EXPECT_EQ(summary.copiedToB, 1);
  // The byte lengths of "bravo clip", "bravo clip two" and "alpha one", 33 in all; shared.jpg adds
  // nothing.
  EXPECT_EQ(summary.bytesCopied, 10 + 14 + 9);
  EXPECT_TRUE(summary.isClean());
  EXPECT_EQ(userFiles(a), userFiles(b));
  EXPECT_EQ(events.kinds(),
            (Strings{"file", "progress", "file", "progress", "file", "progress", "copyDone"}));
  auto files = events.files();
  // The leading number is the receiving drive's and the last one the source's: b1 goes from drive
  // 2 to drive 1, and a1 below has the two swapped. Events 0 and 1 belong to the direction into A,
  // which comes first.
  EXPECT_EQ(files[0], (FileEvent{1, "clips/b1.mov", sha256Hex("bravo clip"), CopyCheck::ok,
                                 "clips/b1.mov", 2}));
  EXPECT_EQ(files[2],
            (FileEvent{2, "2024/a1.jpg", sha256Hex("alpha one"), CopyCheck::ok, "2024/a1.jpg", 1}));

  auto onA = Manifest::load(a.dir.path()).entries;
  // Only carried files are recorded. A's own a1.jpg and shared.jpg had no entry before the mirror
  // and get none from it.
  ASSERT_EQ(onA.size(), 2u);
  ManifestEntry fromRecord = known;
  // The job that made the copy is the one field that changes; the rest of the source's record must
  // come over untouched.
  fromRecord.runId = "job-both";
  EXPECT_EQ(onA[0], fromRecord) << "a recorded source keeps its date, camera, name, fingerprint";
  EXPECT_EQ(onA[1], (ManifestEntry{sha256Hex("bravo clip two"), "clips/b2.mov", 14,
                                   Date{1700000000}, "", "job-both", "b2.mov", std::nullopt}))
      << "an unrecorded source gives its modification date and own name";
  EXPECT_EQ(b.manifestPaths(), (Strings{"clips/b1.mov", "2024/a1.jpg"}))
      << "B's own entries stay and the new one follows";

  DriveIndex::Entry indexed = a.index().entries.at("clips/b2.mov");
  EXPECT_EQ(indexed.size, 14);
  EXPECT_EQ(indexed.sha256, sha256Hex("bravo clip two"));
  EXPECT_FALSE(indexed.sample);
  // The index has to hold the date the placed file really has on A, so the expected value is read
  // back from the disk and not taken from the source.
  EXPECT_DOUBLE_EQ(indexed.modified, fileModificationDate(a / "clips/b2.mov").secondsSince1970);
  EXPECT_TRUE(b.index().entries.count("2024/a1.jpg"));
  EXPECT_TRUE(test::journalsIn(journals).empty());
  // A second comparison is the real proof of completeness: it looks at the drives afresh and must
  // find nothing left to carry.
  EXPECT_TRUE(compare().isInStep());
}

TEST_F(Mirror, AFolderOfTheReceivingDriveThatIsALinkIsRefusedByNameAndNothingLandsWhereItLeads) {
  // B's "2024" is a link to a folder of the user's beside the drives: its walk passes it over,
  // so A's 2024/a1.jpg is missing on B, and the carry must not write it there.
  TempDir canary;
  test::writeFile(canary / "mine.txt", "mine");
  a.put("2024/a1.jpg", "alpha one");
  fs::create_directory_symlink(canary.path(), b / "2024");
  // Hashing the linked folder before and after catches a changed or removed file there as well as
  // an added one.
  const std::string before = test::treeHash(canary.path());
  MirrorPlan plan = compare();
  ASSERT_EQ(plan.missingOnB.size(), 1u);
  try {
    run(plan);
    ADD_FAILURE() << "carried through the link";
  } catch (const std::exception& error) {
    // The message names the linked folder, not the file that was to be copied, together with the
    // drive's folder name.
    EXPECT_EQ(std::string(error.what()),
              "2024 on " + b.dir.path().filename().string() +
                  " is a link; Vessik writes only into real folders on a drive");
  }
  EXPECT_EQ(test::treeHash(canary.path()), before);
}

// The cases share two drives and one plan made up front. The failing cases come first and must
// copy nothing, otherwise the one-way cases after them would no longer find their single file to
// carry.
TEST_F(Mirror, AMissingDriveIsNamedBeforeAnythingIsCopied) {
  a.put("only-a.jpg", "a");
  b.put("only-b.jpg", "b");
  const MirrorPlan plan = compare();
  struct Case {
    const char* name;
    MirrorPlan plan;
    std::set<fs::path> unmounted;
    std::optional<fs::path> error;  // the root named by sourceMissing
    int copied;
  };
  // The plan has one file each way, and the direction into A goes first with B as its source. With
  // both drives gone B is therefore the one named, and A is named only when B is there.
  const std::vector<Case> cases = {
      {"B gone, files for A: the source is named", plan, {b.dir.path()}, b.dir.path(), 0},
      {"both gone: B, the first direction's source",
       plan,
       {a.dir.path(), b.dir.path()},
       b.dir.path(),
       0},
      {"A gone, files for A: the receiver is named", plan, {a.dir.path()}, a.dir.path(), 0},
      {"to A only", plan.oneWay(true), {}, std::nullopt, 1},
      {"to B only", plan.oneWay(false), {}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    volumes->unmounted = c.unmounted;
    // Without this the emptiness check below would also see events from earlier cases.
    events.list.clear();
    try {
      MirrorSummary s = run(c.plan, "job-missing");
      // Reached only when the mirror returned normally, so a case that expects a missing drive
      // fails here.
      EXPECT_FALSE(c.error);
      EXPECT_EQ(s.copiedToA + s.copiedToB, c.copied);
    } catch (const EngineError& e) {
      ASSERT_TRUE(c.error);
      EXPECT_EQ(e, EngineError::sourceMissing(c.error->string()));
      // Named by the drive's label, as one that goes later in the copy is.
      const std::string label = *c.error == a.dir.path() ? "Red" : "Blue";
      EXPECT_EQ(
          e.message(),
          label + " went missing mid-mirror. Plug it back in and copy again; nothing was lost.");
      EXPECT_TRUE(events.list.empty()) << "no event for a missing drive";
    }
  }
  EXPECT_FALSE(fs::exists(b / "only-b.jpg.vessik-partial"));
}

// The same path holds different bytes on each drive. Neither is overwritten: each drive keeps its
// own a.jpg and takes the other's as a_2.jpg, so the name a_2.jpg stands for different bytes on A
// and on B.
TEST_F(Mirror, AClashLandsUnderTheNextNumberEverywhereItIsNamed) {
  a.put("2024/a.jpg", "on A, four");
  // One byte longer than A's version (11 against 10), so even a comparison that is not thorough
  // can tell them apart.
  b.put("2024/a.jpg", "on B, five!");
  MirrorPlan plan = compare();
  ASSERT_EQ(plan.clashesOnA, Strings{"2024/a.jpg"});
  MirrorSummary summary = run(plan);
  EXPECT_EQ(summary.copiedToA + summary.copiedToB, 2);
  EXPECT_EQ(test::readFile(a / "2024/a.jpg"), "on A, four");
  EXPECT_EQ(test::readFile(a / "2024/a_2.jpg"), "on B, five!");
  EXPECT_EQ(test::readFile(b / "2024/a_2.jpg"), "on A, four");
  // The record, the index and the event's destination must all carry the new number. An entry
  // under the planned name would tie B's hash to A's own file.
  EXPECT_EQ(a.manifestPaths(), Strings{"2024/a_2.jpg"});
  EXPECT_TRUE(a.index().entries.count("2024/a_2.jpg"));
  EXPECT_EQ(events.files()[0].destPath, "2024/a_2.jpg");
  EXPECT_EQ(events.files()[0].sourcePath, "2024/a.jpg");
}

TEST_F(Mirror, AFileChangedSinceAThoroughComparisonFailsWithoutRetriesAndTheRestGoesOn) {
  a.put("x.jpg", "as compared");
  a.put("y.jpg", "also for B");
  // The text is 11 bytes long, as x.jpg's is, while y.jpg has 10.
  b.put("z.jpg", "of the size");  // makes the comparison read x.jpg
  MirrorPlan plan = compare(true);
  ASSERT_EQ(plan.missingOnB.size(), 2u);
  ASSERT_EQ(plan.missingOnB[0].sha256, sha256Hex("as compared"));
  // Written after the plan was made, so the plan's hash is now out of date. The size is still 11
  // bytes, which leaves only the content to give the change away.
  a.put("x.jpg", "as CHANGED!");  // same size, other content
  MirrorSummary summary = run(plan);
  EXPECT_EQ(summary.failed, (std::vector<FailedFile>{{"x.jpg", 2}}));
  EXPECT_EQ(summary.copiedToB, 1);
  EXPECT_FALSE(summary.isClean());
  // Reading the source again would give the same changed bytes, so the mismatch is final at the
  // first try.
  EXPECT_TRUE(events.retryAttempts().empty());
  auto files = events.files();
  ASSERT_EQ(files.size(), 3u);
  // Event 0 is z.jpg going to A, since that direction comes first; x.jpg is event 1 and y.jpg
  // event 2. A failed file has no destination path.
  EXPECT_EQ(files[1],
            (FileEvent{2, "x.jpg", sha256Hex("as CHANGED!"), CopyCheck::mismatch, std::nullopt, 1}))
      << "the hash computed while copying";
  EXPECT_FALSE(fs::exists(b / "x.jpg"));
  EXPECT_TRUE(test::partialsUnder(b.dir.path()).empty());
  EXPECT_EQ(b.manifestPaths(), Strings{"y.jpg"});
}

TEST_F(Mirror, EveryThreeHundredthFileIsRecordedBeforeItsEvent) {
  // Replaces the file operations for the length of this test, so that 301 copies do not each pay
  // for syncing to the disk.
  test::NoSyncs noSyncs;
  ScopedFileOps scope(noSyncs);
  // The zero-padded names sort in the order of their numbers, and each file has its own text, so
  // no two match by content.
  for (int i = 0; i < 301; ++i) a.put(fmt::format("f/{:03}.jpg", i), fmt::format("file {}", i));
  std::vector<std::size_t> recordedAtEvent;
  std::vector<std::size_t> indexedAtEvent;
  auto summary = engine->mirror(compare(), "job-300", 4096, control, [&](const EngineEvent& e) {
    if (e.kind() != EngineEvent::Kind::file) return;
    // Read from the drive inside the callback, this shows what is already on disk at the moment a
    // listener hears of the file, not what the engine still holds in memory.
    recordedAtEvent.push_back(Manifest::load(b.dir.path()).entries.size());
    indexedAtEvent.push_back(b.index().entries.size());
  });
  EXPECT_EQ(summary.copiedToB, 301);
  ASSERT_EQ(recordedAtEvent.size(), 301u);
  // Indexes start at zero, so 298 is the 299th file and nothing is written yet. At the 300th the
  // whole group of 300 is there before its event; the 301st is still waiting at its own event and
  // is written by the end of the mirror.
  EXPECT_EQ(recordedAtEvent[298], 0u);
  EXPECT_EQ(recordedAtEvent[299], 300u);
  EXPECT_EQ(indexedAtEvent[299], 300u);
  EXPECT_EQ(recordedAtEvent[300], 300u);
  EXPECT_EQ(Manifest::load(b.dir.path()).entries.size(), 301u);
}

// A mirror killed before its rename onto a drive's index leaves the index's temporary behind: the
// next mirror of either drive removes it, also from the drive whose index it does not rewrite, and
// leaves alone the one a live save is writing.
TEST_F(Mirror, IndexTemporariesOfSavesThatDiedGoAtTheNextMirrorOfEitherDrive) {
  a.put("new.jpg", "new");
  const MirrorPlan plan = compare();  // only B receives: A's index is not written again
  // Leaves the temporary file on the drive with both descriptors closed. Closing the lock's
  // descriptor is what makes the file look abandoned, as the end of a process would.
  const auto leftByADeadSave = [](const Drive& drive) {
    const TemporaryFile left = createTemporaryBeside(drive / DriveIndex::fileName);
    ::close(left.fd);
    ::close(left.lock);  // its writer is gone
    return left.path;
  };
  const fs::path deadOnA = leftByADeadSave(a);
  const fs::path deadOnB = leftByADeadSave(b);
  // Here the lock's descriptor stays open until after the checks, which is the one thing that sets
  // this file apart from the one left on A above.
  const TemporaryFile live = createTemporaryBeside(a / DriveIndex::fileName);
  ::close(live.fd);
  run(plan);
  EXPECT_FALSE(fs::exists(deadOnA));
  EXPECT_FALSE(fs::exists(deadOnB));
  EXPECT_TRUE(fs::exists(live.path));
  ::close(live.lock);
}

TEST_F(Mirror, AnUnreadableManifestOnTheReceivingDriveIsSetAsideNotLost) {
  a.put("new.jpg", "new");
  b.put("vessik-manifest.json", "{ not a manifest");
  std::vector<std::string> logs;
  // The sink writes into a local vector by reference, so it has to be taken out again before the
  // vector goes out of scope.
  setLogSink([&](std::string_view line) { logs.emplace_back(line); });
  run(compare());
  setLogSink(nullptr);
  // The new manifest starts afresh and lists only the carried file; nothing is taken over from the
  // text that could not be read.
  EXPECT_EQ(b.manifestPaths(), Strings{"new.jpg"});
  int asides = 0;
  for (auto& [rel, content] : test::filesUnder(b.dir.path())) {
    // Matched by its beginning alone, as the rest of the name is chosen when the file is set
    // aside. The content must be the old text, byte for byte.
    if (rel.rfind("vessik-manifest.json.unreadable-", 0) == 0) {
      ++asides;
      EXPECT_EQ(content, "{ not a manifest");
    }
  }
  EXPECT_EQ(asides, 1);
}

// The plan is altered by hand with one path that climbs out through ".." and one absolute path.
// They stand before and after a good file, so the test also shows that a refusal does not end the
// mirror.
TEST_F(Mirror, PlanPathsThatLeadOffTheDriveAreRefusedAndReported) {
  a.put("fine.jpg", "fine");
  test::writeFile(store / "secret.txt", "outside");
  MirrorPlan plan = compare();
  plan.missingOnB.insert(plan.missingOnB.begin(), MirrorFile{"../secret.txt", 7, std::nullopt});
  plan.missingOnB.push_back(MirrorFile{(store / "secret.txt").string(), 7, std::nullopt});
  std::vector<std::string> logs;
  setLogSink([&](std::string_view line) { logs.emplace_back(line); });
  MirrorSummary summary = run(plan);
  setLogSink(nullptr);
  EXPECT_EQ(summary.copiedToB, 1);
  ASSERT_EQ(summary.failed.size(), 2u);
  EXPECT_EQ(summary.failed[0], (FailedFile{"../secret.txt", 2}));
  // One log line is expected for each refused path.
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) { return l.find("leads off") != l.npos; }),
            2);
  EXPECT_EQ(userFiles(b), (std::map<std::string, std::string>{{"fine.jpg", "fine"}}));
  EXPECT_FALSE(fs::exists(b.dir.path().parent_path() / "secret.txt"));
  // A refused file still gets its event, so a listener can account for every planned file. It
  // counts as a mismatch, with an empty hash because no content was hashed.
  EXPECT_EQ(events.files()[0].check, CopyCheck::mismatch);
  EXPECT_EQ(events.files()[0].sha256, "");
}

// A mirror that ends early, however it ends, must never cost a file or leave a working file, and
// a second mirror must finish the work without numbering a file twice.
TEST_F(Mirror, AMirrorCutShortIsFinishedCleanlyByASecondOne) {
  struct Case {
    const char* name;
    std::function<void(EngineHooks&, RunControl&)> arm;
  };
  // Not derived from any exception class, so a handler for std::exception does not catch it, much
  // as a real death would not be handled.
  struct Died {};
  const std::vector<Case> cases = {{"stopped after a few files",
                                    [](EngineHooks& h, RunControl& c) {
                                      // The hook serves only as a counter of finished files here.
                                      // It returns false, so no crash is played, and the third
                                      // call asks for an ordinary stop through the control.
                                      h.crashAfter = [&c, n = 0](const std::string&) mutable {
                                        if (++n == 3) c.stop();
                                        return false;
                                      };
                                    }},
                                   {"died in the middle of a file",
                                    [](EngineHooks& h, RunControl&) {
                                      // The first files carried are Right's, at 6000 bytes each.
                                      // With chunks of 2048 bytes one of them takes three, so the
                                      // fourth chunk is the first of the second file.
                                      h.afterChunk = [n = 0](const std::string&) mutable {
                                        if (++n == 4) throw Died{};
                                      };
                                    }},
                                   {"died between files (second direction)",
                                    [](EngineHooks& h, RunControl&) {
                                      // Four files go to Left first, so the sixth finished file is
                                      // the second one on its way to Right.
                                      h.crashAfter = [n = 0](const std::string&) mutable {
                                        return ++n == 6;
                                      };
                                    }},
                                   {"drive pulled", [](EngineHooks& h, RunControl&) {
                                      // The counter moves only when the call concerns drive 2,
                                      // because the left side of the condition is tested first.
                                      // The drive is reported pulled at the second such call and
                                      // at no other.
                                      h.pullDrive = [n = 0](const std::string&, int copy) mutable {
                                        return copy == 2 && ++n == 2;
                                      };
                                    }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New drives for each case, since the one before has left its pair fully mirrored.
    Drive left{1, "Left"};
    Drive right{2, "Right"};
    // Each file is filled with a letter of its own, a to d here and k to n on the other drive, so
    // no file can be taken for another by its bytes.
    for (int i = 0; i < 4; ++i) left.put(fmt::format("L/{}.jpg", i), std::string(5000, 'a' + i));
    for (int i = 0; i < 4; ++i) right.put(fmt::format("R/{}.jpg", i), std::string(6000, 'k' + i));
    // The control of the mirror that is cut short is kept apart, because one case stops it and the
    // second mirror must start with a control that is not stopped.
    RunControl first;
    EngineHooks hooks;
    c.arm(hooks, first);
    // Shares the journal folder with the fixture's engine, which is how the second mirror comes
    // upon the unfinished job.
    auto failing = test::makeEngine(volumes, journals, hooks);
    RunControl quiet;
    MirrorPlan plan = failing->mirrorPlan(left.destination, right.destination, false, quiet, {});
    EXPECT_ANY_THROW(failing->mirror(plan, "job-cut", 2048, first, [](const EngineEvent&) {}));

    // Compared again rather than reusing the first plan, which still lists files that have since
    // been placed.
    MirrorPlan again = engine->mirrorPlan(left.destination, right.destination, false, quiet, {});
    Events second;
    MirrorSummary summary = engine->mirror(again, "job-again", 2048, control, second.emit());
    EXPECT_TRUE(summary.isClean());
    EXPECT_EQ(userFiles(left), userFiles(right));
    EXPECT_EQ(userFiles(left).size(), 8u) << "no file numbered _2";
    EXPECT_TRUE(test::partialsUnder(left.dir.path()).empty());
    EXPECT_TRUE(test::partialsUnder(right.dir.path()).empty());
    EXPECT_TRUE(
        engine->mirrorPlan(left.destination, right.destination, true, quiet, {}).isInStep());
    // The second mirror finished the first one's records: every file the two placed is in its
    // drive's manifest, and no journal or lock of either is left.
    EXPECT_EQ(left.manifestPaths().size(), 4u);
    // Each drive started with four files and no manifest and received four, so only the received
    // ones are recorded. A fifth entry would mean that a file was recorded by both mirrors.
    EXPECT_EQ(right.manifestPaths().size(), 4u);
    EXPECT_EQ(test::filesUnder(journals).size(), 0u);
    fs::remove_all(journals);
  }
}

TEST_F(Mirror, AStopRecordsWhatWasPlacedAndLeavesNoJournal) {
  // The sizes run from 100 to 104 bytes, so the five files differ although they hold the same
  // letter.
  for (int i = 0; i < 5; ++i) a.put(fmt::format("{}.jpg", i), std::string(100 + i, 'x'));
  int files = 0;
  auto summary = [&] {
    return engine->mirror(compare(), "job-stop", 4096, control, [&](const EngineEvent& e) {
      // The stop is requested from inside the second file's event, when 0.jpg and 1.jpg are
      // already in place. Both must still be recorded, and 2.jpg must not appear.
      if (e.kind() == EngineEvent::Kind::file && ++files == 2) control.stop();
    });
  };
  try {
    summary();
    ADD_FAILURE() << "the stop was not noticed";
  } catch (const EngineError& e) {
    EXPECT_EQ(e, EngineError::stopped());
  }
  EXPECT_EQ(b.manifestPaths(), (Strings{"0.jpg", "1.jpg"}));
  EXPECT_EQ(b.index().entries.size(), 2u);
  EXPECT_TRUE(test::journalsIn(journals).empty());
  EXPECT_FALSE(fs::exists(b / "2.jpg"));
}

TEST_F(Mirror, ACrashLeavesThePlacedFilesInTheJournalForAReplay) {
  for (int i = 0; i < 3; ++i) a.put(fmt::format("{}.jpg", i), std::string(100 + i, 'x'));
  EngineHooks hooks;
  // Returning true plays the death of the process right after 1.jpg is finished; 2.jpg is never
  // reached.
  hooks.crashAfter = [](const std::string& rel) { return rel == "1.jpg"; };
  auto crashing = test::makeEngine(volumes, journals, hooks);
  EXPECT_THROW(crashing->mirror(compare(), "job-crash", 4096, control, [](const auto&) {}),
               EngineError);
  EXPECT_TRUE(b.manifestPaths().empty()) << "a dead process writes nothing more";
  // A missing journal makes at() throw, which fails the test here.
  auto journal = test::journalsIn(journals).at("job-crash.json");
  // Moved, but not on the drive for sure before a manifest write: their names stay listed.
  EXPECT_EQ(journal.partials, (Strings{(b / "0.jpg.vessik-partial").string(),
                                       (b / "1.jpg.vessik-partial").string()}));
  ASSERT_EQ(journal.placed.size(), 2u);
  EXPECT_EQ(journal.placed[1].path, "1.jpg");
  EXPECT_EQ(journal.placed[1].copyRoot, b.dir.path().string());
  // The replay finishes the records from the journal alone, without the engine that crashed. The
  // predicate accepts whatever path it is asked about.
  JobJournal::replay(journals, [](const fs::path&) { return true; });
  EXPECT_EQ(b.manifestPaths(), (Strings{"0.jpg", "1.jpg"}));
}

// Many small files go in batches: the process dies in the middle of one, and the next mirror
// still ends with every file once, no "_2", no partial file, and every file recorded once.
TEST_F(Mirror, AProcessDyingInTheMiddleOfABatchOfSmallFilesLeavesWhatTheNextMirrorFinishes) {
  // With a batch of 256 files this makes 292, a full first batch and a second one of 36.
  constexpr int files = static_cast<int>(CarryJob::batchFiles) + 36;  // two batches
  struct Case {
    const char* where;
    test::DieAt at;
    int file;          // the file the process dies at
    int placedBefore;  // files under their final names on B when it dies
    int copiedNext;    // what the next mirror copies: a verified batch's files are placed by
                       // recovery and found there by their bytes
  };
  constexpr int batch = static_cast<int>(CarryJob::batchFiles);
  // Dying at file 20 while placing leaves files 0 to 20, hence 21. Recovery then places the rest
  // of that verified batch, and the next mirror copies only the second one: 292 - 256 = 36. A
  // death while writing or reading back leaves nothing placed, so all 292 are copied again. Dying
  // at file 276 while placing the second batch leaves 277 placed, and recovery finishes the
  // others, so nothing is copied.
  const Case cases[] = {
      {"while writing the first batch", test::DieAt::writing, 20, 0, files},
      {"while reading the first batch back", test::DieAt::readingBack, 20, 0, files},
      {"while placing the first batch", test::DieAt::placing, 20, 21, files - batch},
      // The first batch is placed only once the second is written.
      {"while writing the second batch", test::DieAt::writing, files - 16, 0, files},
      {"while placing the second batch", test::DieAt::placing, files - 16, files - 15, 0},
  };
  const auto name = [](int i) { return fmt::format("DCIM/100CAM/IMG_{:04}.JPG", i); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Drive left{1, "Left"};
    Drive right{2, "Right"};
    // The number at the start gives each file its own bytes while all have the same size, 3004, so
    // a mix-up would show in the contents and not in the lengths.
    for (int i = 0; i < files; ++i)
      left.put(name(i), fmt::format("{:04}", i) + std::string(3000, 'x'));
    RunControl quiet;
    const MirrorPlan plan =
        engine->mirrorPlan(left.destination, right.destination, false, quiet, {});
    // The mirror runs in a child process that really ends at the chosen point, so no destructor or
    // handler tidies up after it. The parent then looks at what is left on the drive and in the
    // journal folder.
    ASSERT_TRUE(test::diesInChild(c.at, name(c.file), [&](EngineHooks hooks, Emit emit) {
      RunControl first;
      test::makeEngine(volumes, journals, hooks)->mirror(plan, "job-dies", 4096, first, emit);
    }));
    // Files are placed in the order of their names, so those present must be an unbroken run from
    // the first one; a gap or an extra file fails with its name.
    for (int i = 0; i < files; ++i) {
      EXPECT_EQ(fs::exists(right / name(i)), i < c.placedBefore) << name(i);
    }

    MirrorSummary summary =
        engine->mirror(engine->mirrorPlan(left.destination, right.destination, false, quiet, {}),
                       "job-next", 4096, control, [](const EngineEvent&) {});
    EXPECT_TRUE(summary.isClean());
    EXPECT_EQ(summary.copiedToB, c.copiedNext);
    EXPECT_EQ(userFiles(right), userFiles(left)) << "every file once, no _2";
    EXPECT_TRUE(test::partialsUnder(right.dir.path()).empty());
    Strings recorded = right.manifestPaths();
    // Recovery and the next mirror both add entries, so the order is not compared. Comparing
    // sorted lists rather than sets still catches a file recorded twice.
    std::sort(recorded.begin(), recorded.end());
    Strings expected;
    for (int i = 0; i < files; ++i) expected.push_back(name(i));
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(test::filesUnder(journals).size(), 0u) << "no journal or lock left";
  }
}

TEST_F(Mirror, NamesOnTheDrivesThatAreLinksNeverLeadTheCopyOffTheDrive) {
  // A working-file name on the receiving drive that is a link to a file elsewhere: left as it is
  // (never written through), the copy made under the next partial name.
  test::writeFile(store / "precious.txt", "precious");
  a.put("x.jpg", "new photo");
  fs::create_symlink(store / "precious.txt", b / "x.jpg.vessik-partial");
  // A link on the source drive to a file on that drive is listed by its own size; what lands is
  // the file it leads to, recorded with the size it has.
  a.put("real.mov", "the clip itself");
  fs::create_symlink("real.mov", a / "alias.mov");
  MirrorSummary summary = run(compare());
  EXPECT_TRUE(summary.isClean());
  EXPECT_EQ(test::readFile(store / "precious.txt"), "precious");
  EXPECT_EQ(test::readFile(b / "x.jpg"), "new photo");
  EXPECT_TRUE(fs::is_symlink(b / "x.jpg.vessik-partial"));
  // The link that was there before is the only partial name left, so the working file the copy
  // really used is gone.
  EXPECT_EQ(test::partialsUnder(b.dir.path()), std::vector<std::string>{"x.jpg.vessik-partial"});
  EXPECT_EQ(test::readFile(b / "alias.mov"), "the clip itself");
  auto entries = Manifest::entriesStillOnDisk(b.dir.path(), Manifest::load(b.dir.path()).entries);
  // x.jpg, real.mov and alias.mov. The link's own size is 8 bytes, the length of "real.mov", while
  // the clip has 15; an entry with the link's size would not match the file that landed.
  EXPECT_EQ(entries.size(), 3u) << "every record matches the file it names";
}
