/*
 * Runs fills between two temporary folders that stand for drives, where one copy receives what the
 * other's manifest records and it lacks. Each test sets up files, manifests and sometimes
 * journals, runs the engine, and then compares the summary, the emitted events and what is on
 * disk. A placed file is recorded first in the job's journal and later, in batches, in the
 * receiving drive's manifest; the interruption tests rely on the next fill replaying that journal.
 * The last part tests ManifestBatch alone for when a write is due, and a fill that waits on
 * another process's lock.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/log.hpp"
#include "engine/core/sha256.hpp"
#include "engine/mirror/carry.hpp"
#include "engine/mirror/manifest_batch.hpp"
#include "engine/mirror/parity_report.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

using Strings = std::vector<std::string>;

// A fresh pair of drives, an engine and a journal folder for each test. Members are initialised in
// the order declared, so store must precede journals, and both journals and volumes must precede
// the engine built from them.
class Fill : public testing::Test {
 protected:
  // Events go to the shared member, so a test that fills twice sees both runs in one list unless
  // it clears it in between.
  RunSummary fill(const std::string& jobId = "fill-job") {
    return engine->fill(from.destination, to.destination, CameraProfile(), jobId, 4096, control,
                        events.emit());
  }

  TempDir store;
  fs::path journals = store / "Journal";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  std::shared_ptr<VessikEngine> engine = test::makeEngine(volumes, journals);
  RunControl control;
  Events events;
  Drive from{1, "Main"};
  Drive to{2, "Spare"};
};

}  // namespace

// Copies are matched by content, not by path: alpha lies at elsewhere/a.jpg on the spare and still
// counts as present. With nothing to copy there are no file or progress events, and no journal is
// left behind.
TEST_F(Fill, CopiesInStepCopyNothingAndAreClearOnTwoDisks) {
  from.record({{"a.jpg", "alpha"}, {"b.jpg", "bravo"}});
  to.record({{"elsewhere/a.jpg", "alpha"}, {"b.jpg", "bravo"}});
  RunSummary summary = fill();
  EXPECT_EQ(events.kinds(), (Strings{"copyDone", "summary"}));
  EXPECT_EQ(events.list.back(), EngineEvent::summary(summary));
  EXPECT_EQ(summary.verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(summary.jobId, "fill-job");
  EXPECT_EQ(summary.media, 2);
  EXPECT_EQ(summary.alreadyPresent, 2);
  EXPECT_EQ(summary.copied, 0);
  EXPECT_EQ(summary.bytes, 0);
  EXPECT_EQ(summary.requiredCopies, 2);
  EXPECT_EQ(summary.verifiedCopies, (std::vector<int>{1, 2}));
  EXPECT_TRUE(summary.cardUntouched);
  EXPECT_TRUE(test::journalsIn(journals).empty());
}

TEST_F(Fill, TheLaggingCopyReceivesWhatItLacksWithTheSourceRecords) {
  from.record({{"2024/05/a.jpg", "alpha"}, {"2024/05/b.mov", "bravo!"}, {"c.jpg", "charlie"}});
  to.record({{"c.jpg", "charlie"}});
  RunSummary summary = fill("fill-some");
  // The two missing files hold 5 and 6 bytes, hence 11; charlie is present already and adds to
  // media but not to the bytes.
  EXPECT_EQ(summary.copied, 2);
  EXPECT_EQ(summary.bytesCopied, 11);
  EXPECT_EQ(summary.bytes, 11);
  EXPECT_EQ(summary.media, 3);
  EXPECT_EQ(summary.alreadyPresent, 1);
  EXPECT_EQ(summary.verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(events.kinds(),
            (Strings{"file", "progress", "file", "progress", "copyDone", "summary"}));
  // The hash reported is that of the content, and the leading 2 is the receiving drive's id.
  EXPECT_EQ(events.files()[1], (FileEvent{2, "2024/05/b.mov", sha256Hex("bravo!"), CopyCheck::ok,
                                          "2024/05/b.mov", 1}));
  auto progress = events.list[3].get<EngineEvent::Kind::progress>();
  EXPECT_EQ(progress.bytesDone, 11);
  EXPECT_EQ(progress.bytesTotal, 11);
  EXPECT_EQ(test::readFile(to / "2024/05/b.mov"), "bravo!");
  // The copy keeps every field of the source's record, runId included.
  auto fromEntries = Manifest::load(from.dir.path()).entries;
  auto toEntries = Manifest::load(to.dir.path()).entries;
  ASSERT_EQ(toEntries.size(), 3u);
  // The spare's own c.jpg keeps index 0 and the new records follow in the source's order, so its
  // entries 1 and 2 are the source's 0 and 1.
  EXPECT_EQ(toEntries[1], fromEntries[0]);
  EXPECT_EQ(toEntries[2], fromEntries[1]);
  EXPECT_EQ(engine->parity(from.destination, to.destination), ParityReport{});
}

TEST_F(Fill, TheVerdictFollowsTheDisksAndTheFailures) {
  struct Case {
    const char* name;
    std::optional<std::string> fromDisk, toDisk;
    bool changeSource;
    RunVerdict verdict;
    std::vector<std::vector<int>> sameDisk;
  };
  // Two verified copies on one disk count as a single safe one, so the verdict is partial, 1 of 2,
  // with both ids in a group. Disks without an id are taken as separate. A source that no longer
  // matches its record outweighs the good disks and makes the verdict not safe.
  const std::vector<Case> cases = {
      {"two disks", "disk:sda", "disk:sdb", false, RunVerdict::clearCard(2), {}},
      {"one disk", "disk:sda", "disk:sda", false, RunVerdict::partial(1, 2), {{1, 2}}},
      {"no disk ids", std::nullopt, std::nullopt, false, RunVerdict::clearCard(2), {}},
      {"a changed source",
       "disk:sda",
       "disk:sdb",
       true,
       RunVerdict::notSafe(NotSafeReason::mismatch({{"b.jpg", 2}})),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive main{1, "Main"};
    Drive spare{2, "Spare"};
    main.record({{"a.jpg", "alpha"}, {"b.jpg", "bravo"}});
    // With the size unchanged, only hashing the content while copying can tell this file from its
    // record.
    if (c.changeSource) main.put("b.jpg", "BRAVO");  // same size, other content
    // The volumes are shared by all cases, so disk ids from the case before have to be cleared;
    // the third case depends on having none.
    volumes->disks.clear();
    if (c.fromDisk) volumes->disks[main.dir.path()] = *c.fromDisk;
    if (c.toDisk) volumes->disks[spare.dir.path()] = *c.toDisk;
    Events seen;
    RunSummary summary = engine->fill(main.destination, spare.destination, CameraProfile(),
                                      "fill-verdict", 4096, control, seen.emit());
    EXPECT_EQ(summary.verdict, c.verdict);
    EXPECT_EQ(summary.sameDiskGroups, c.sameDisk);
    // One bad file does not end the fill: a.jpg is still copied. The spare is then left out of the
    // verified copies because it does not hold the whole set.
    EXPECT_EQ(summary.copied, c.changeSource ? 1 : 2);
    EXPECT_EQ(summary.verifiedCopies,
              (c.changeSource ? std::vector<int>{1} : std::vector<int>{1, 2}));
    if (c.changeSource) {
      // A mismatch against the recorded hash is reported on the first attempt, with no retry
      // event. Neither a final file nor a partial one may remain.
      EXPECT_TRUE(seen.retryAttempts().empty());
      auto files = seen.files();
      EXPECT_EQ(files[1],
                (FileEvent{2, "b.jpg", sha256Hex("bravo"), CopyCheck::mismatch, std::nullopt, 1}))
          << "a failed fill names the recorded hash";
      EXPECT_FALSE(fs::exists(spare / "b.jpg"));
      EXPECT_TRUE(test::partialsUnder(spare.dir.path()).empty());
    }
  }
}

TEST_F(Fill, WhatTheManifestsHoldDecidesWhatIsCopied) {
  struct Case {
    const char* name;
    std::function<void(const Drive& from, const Drive& to)> setUp;
    int media;
    Strings copiedTo;  // destPaths, in order
  };
  // The media count comes from records whose file is still there with its recorded size, so an
  // unrecorded, deleted or resized source file is not counted. The expected paths show where each
  // file lands, which can differ from its path on the source.
  const std::vector<Case> cases = {
      {"source without a manifest",
       [](const Drive& f, const Drive&) { f.put("a.jpg", "alpha"); },
       0,
       {}},
      {"target without a manifest",
       [](const Drive& f, const Drive&) {
         f.record({{"a.jpg", "alpha"}, {"b/c.jpg", "charlie"}});
       },
       2,
       {"a.jpg", "b/c.jpg"}},
      {"a recorded file since deleted or resized",
       [](const Drive& f, const Drive&) {
         // Only kept.jpg passes: gone.jpg has no file any more, and resized.jpg no longer has the
         // size in its record.
         f.record({{"gone.jpg", "gone"}, {"resized.jpg", "resized"}, {"kept.jpg", "kept"}});
         fs::remove(f / "gone.jpg");
         f.put("resized.jpg", "resized, longer");
       },
       1,
       {"kept.jpg"}},
      {"the name taken by other content",
       [](const Drive& f, const Drive& t) {
         // The name is taken by other content, so the new file gets _2 before its extension, in
         // the same folder; the file already there is not replaced.
         f.record({{"x/a.jpg", "mine"}});
         t.put("x/a.jpg", "theirs");
       },
       1,
       {"x/a_2.jpg"}},
      {"a stray partial of the name",
       [](const Drive& f, const Drive& t) {
         // A partial file with no journal to claim it blocks its final name just as a finished
         // file does. With a.jpg blocked that way and a_2.jpg taken, the search goes on to
         // a_3.jpg.
         f.record({{"a.jpg", "mine"}});
         t.put("a.jpg.vessik-partial", "someone's work");
         t.put("a_2.jpg", "taken");
       },
       1,
       {"a_3.jpg"}},
      {"one content recorded twice",
       [](const Drive& f, const Drive&) {
         // Two records of one content are two files to the user, so both paths are filled although
         // the hash is the same.
         f.record({{"a.jpg", "same"}, {"copy/a.jpg", "same"}});
       },
       2,
       {"a.jpg", "copy/a.jpg"}},
      {"a recorded file on the target since deleted",
       [](const Drive& f, const Drive& t) {
         // A record on the target does not count as a copy unless its file is there, so a.jpg is
         // copied again.
         f.record({{"a.jpg", "alpha"}});
         t.record({{"a.jpg", "alpha"}});
         fs::remove(t / "a.jpg");
       },
       1,
       {"a.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive main{1, "Main"};
    Drive spare{2, "Spare"};
    c.setUp(main, spare);
    Events seen;
    RunSummary summary = engine->fill(main.destination, spare.destination, CameraProfile(),
                                      "fill-cases", 4096, control, seen.emit());
    EXPECT_EQ(summary.media, c.media);
    Strings placed;
    // A file event without a destination path is a failed copy; the dash keeps it visible in the
    // comparison.
    for (const auto& f : seen.files()) placed.push_back(f.destPath.value_or("-"));
    EXPECT_EQ(placed, c.copiedTo);
    EXPECT_EQ(summary.copied, static_cast<int>(c.copiedTo.size()));
    // The manifest must name the path where the file landed, such as x/a_2.jpg, or later runs
    // would look for it under a name that holds something else.
    const Strings recorded = spare.manifestPaths();
    for (const auto& rel : c.copiedTo) {
      EXPECT_NE(std::find(recorded.begin(), recorded.end(), rel), recorded.end())
          << rel << " is recorded";
    }
    if (!c.copiedTo.empty()) {
      EXPECT_EQ(Manifest::load(spare.dir.path()).version, 1);
    }
  }
}

TEST_F(Fill, AMissingCopyIsAnnouncedAndNothingHappens) {
  from.record({{"a.jpg", "alpha"}});
  struct Case {
    fs::path unmounted;
    Strings kinds;
    EngineError error;
    std::string message;  // the drive by its name, as one that goes mid-copy
  };
  // A missing source ends the fill at once. A missing target is first announced as waited for, and
  // only then leads to the error that no destination is left. The user reads the same kind of
  // message for both, with the drive's name.
  for (const Case& c :
       {Case{from.dir.path(),
             {"error"},
             EngineError::sourceMissing(from.dir.path().string()),
             "Main went missing mid-copy. Plug it back in and copy again; nothing was lost."},
        Case{to.dir.path(),
             {"waitingForDrive", "error"},
             EngineError::noDestinations(),
             "Spare went missing mid-copy. Plug it back in and copy again; nothing was lost."}}) {
    SCOPED_TRACE(c.unmounted.string());
    // The assignment replaces the whole set, so the drive missing in the first case is back for
    // the second.
    volumes->unmounted = {c.unmounted};
    events.list.clear();
    try {
      fill();
      ADD_FAILURE() << "filled a missing copy";
    } catch (const EngineError& e) {
      EXPECT_EQ(e, c.error);
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_EQ(events.kinds(), c.kinds);
    // The last event must carry the same code and message as the exception, since a listener may
    // see only one of them.
    const auto& error = events.list.back().get<EngineEvent::Kind::error>();
    EXPECT_EQ(error.code, c.error.code());
    EXPECT_EQ(error.message, c.message);
  }
  // The events left here are those of the second case, the missing target.
  EXPECT_EQ(events.list[0], EngineEvent::waitingForDrive(DriveEvent{2, "Spare"}));
  EXPECT_FALSE(fs::exists(to / "a.jpg"));
  // The journal folder must not even be created: a fill that cannot start has nothing to recover.
  EXPECT_FALSE(fs::exists(journals));
}

TEST_F(Fill, ManifestPathsThatLeadOffTheCopyAreSkippedAndLogged) {
  test::writeFile(store / "outside.jpg", "outside");
  // Creates in.jpg on the source and returns its record, which also serves as the template for the
  // two bad ones.
  ManifestEntry ok = test::recorded(from.dir.path(), "in.jpg", "inside");
  ManifestEntry up = ok;
  up.path = "../outside.jpg";
  up.sha256 = sha256Hex("outside");
  // The size and hash match the real file outside, which the absolute path leads to, so only the
  // check of the path itself can keep that record out.
  up.size = 7;
  ManifestEntry absolute = up;
  absolute.path = (store / "outside.jpg").string();
  Manifest::appendEntries({up, absolute, ok}, from.dir.path());
  std::vector<std::string> logs;
  setLogSink([&](std::string_view line) { logs.emplace_back(line); });
  RunSummary summary = fill();
  // The sink refers to the local logs, so it is cleared as soon as the fill has returned.
  setLogSink(nullptr);
  // The two refused records are not counted as media and not reported as failures; the log is the
  // only place that mentions them.
  EXPECT_EQ(summary.media, 1);
  EXPECT_EQ(summary.copied, 1);
  EXPECT_TRUE(summary.failed.empty());
  EXPECT_FALSE(logs.empty());
  EXPECT_EQ(test::filesUnder(store.path()).count("outside.jpg"), 1u);
  EXPECT_EQ(to.manifestPaths(), Strings{"in.jpg"});
  // A target path built from the ../ record would land beside the spare's folder, perhaps with a
  // _2 added. Nothing may appear there.
  EXPECT_FALSE(fs::exists(to.dir.path().parent_path() / "outside_2.jpg"));
}

TEST_F(Fill, ManifestWritesAreBatchedWhileTheJournalKeepsEveryPlacedFile) {
  // Leaves out disk syncs to keep 130 small files quick. It has to be declared before the scope
  // that installs it, so that it is destroyed after it.
  test::NoSyncs noSyncs;
  ScopedFileOps scope(noSyncs);
  test::Files files;
  // Three digits keep the names in the same order as their index, which the checks by position
  // below rely on.
  for (int i = 0; i < 130; ++i)
    files.emplace_back(fmt::format("{:03}.jpg", i), fmt::format("{}", i));
  from.record(files);
  struct Seen {
    std::size_t inManifest;
    std::size_t inJournal;
    std::set<std::string> recorded;  // in the manifest or the journal
  };
  std::vector<Seen> atEvent;
  engine->fill(from.destination, to.destination, CameraProfile(), "fill-batch", 4096, control,
               [&](const EngineEvent& e) {
                 // One progress event follows each placed file, so this takes one snapshot per
                 // file, 130 in all.
                 if (e.kind() != EngineEvent::Kind::progress) return;
                 // Throws if the job's journal is absent, so this also proves that it exists
                 // during the whole placing.
                 auto journal = test::journalsIn(journals).at("fill-batch.json");
                 Seen seen{Manifest::load(to.dir.path()).entries.size(), journal.placed.size(), {}};
                 for (const auto& entry : Manifest::load(to.dir.path()).entries) {
                   seen.recorded.insert(entry.path);
                 }
                 for (const auto& record : journal.placed) seen.recorded.insert(record.path);
                 atEvent.push_back(std::move(seen));
               });
  ASSERT_EQ(atEvent.size(), 130u);
  // Every placed file is in the manifest or in the journal at every moment.
  for (std::size_t i = 0; i < atEvent.size(); ++i) {
    // After file i, each of the files 0 to i has to be found. A process that died at that moment
    // would otherwise leave a placed file that no record mentions.
    for (std::size_t j = 0; j <= i; ++j) {
      EXPECT_TRUE(atEvent[i].recorded.count(files[j].first)) << files[j].first << " after " << i;
    }
  }
  // Positions count from 0, so 62 is the 63rd file, with nothing written yet, and 63 is the 64th,
  // which makes the write due. The next comes at 128, and the last two entries are written when
  // the fill ends, giving 130.
  EXPECT_EQ(atEvent[62].inManifest, 0u);
  EXPECT_EQ(atEvent[63].inManifest, 64u);
  EXPECT_EQ(atEvent[127].inManifest, 128u);
  // One batch: its files are all recorded in the journal before the first is moved.
  EXPECT_EQ(atEvent[0].inJournal, 130u);
  // Manifest writes during the fill do not shorten the journal; its records stay until the job is
  // done.
  EXPECT_EQ(atEvent[129].inJournal, 130u);
  EXPECT_EQ(Manifest::load(to.dir.path()).entries.size(), 130u);

  // Sizes play no part: three large files are recorded together at the end.
  Drive big{1, "Big"};
  Drive spare{2, "Spare2"};
  // Each file is 12 MiB and one byte, about 36 MiB together, yet three files are far below the 64
  // that make a write due. The manifest therefore still holds nothing at each file event.
  const std::string chunk(12 * 1024 * 1024, 'v');
  big.record({{"1.mov", chunk + "1"}, {"2.mov", chunk + "2"}, {"3.mov", chunk + "3"}});
  std::vector<std::size_t> recorded;
  engine->fill(big.destination, spare.destination, CameraProfile(), "fill-bytes", 8 << 20, control,
               [&](const EngineEvent& e) {
                 if (e.kind() == EngineEvent::Kind::file) {
                   recorded.push_back(Manifest::load(spare.dir.path()).entries.size());
                 }
               });
  EXPECT_EQ(recorded, (std::vector<std::size_t>{0, 0, 0}));
  EXPECT_EQ(spare.manifestPaths(), (Strings{"1.mov", "2.mov", "3.mov"}));
}

TEST_F(Fill, EarlierJobsAreReplayedAndRecoveredButARunningJobIsLeftAlone) {
  from.record({{"a.jpg", "alpha"}, {"b.jpg", "bravo"}, {"c.jpg", "charlie"}});
  // An earlier job placed a.jpg on the copy without recording it, and died writing b.jpg.
  to.put("a.jpg", "alpha");
  to.put("b.jpg.vessik-partial", "bra");
  // Written by hand as a dead job would have left it: one partial it was still writing, and one
  // placed file with the record that never reached the manifest. No lock is taken for it, which is
  // what marks it as dead.
  JobJournal crashed;
  crashed.jobId = "crashed-job";
  crashed.partials = {(to / "b.jpg.vessik-partial").string()};
  crashed.placed = {
      JournalPlaced::make(to.dir.path().string(), Manifest::load(from.dir.path()).entries[0])};
  crashed.save(journals);
  // A job that is still running has its own partial, which must survive.
  to.put("c-running.jpg.vessik-partial", "char");
  JobJournal running;
  running.jobId = "running-job";
  running.partials = {(to / "c-running.jpg.vessik-partial").string()};
  running.save(journals);
  // Holding the lock is what makes this job count as running. It has to be held until the fill is
  // over, or the job's partial would be cleared away like that of the crashed one.
  auto runningLock = JobLock::tryAcquire(journals, "running-job");
  ASSERT_TRUE(runningLock);

  RunSummary summary = fill();
  // Replaying the journal puts the record of a.jpg into the spare's manifest before the
  // comparison, so it is neither copied again nor placed as a_2.jpg.
  EXPECT_EQ(summary.alreadyPresent, 1) << "the replayed a.jpg counts as present";
  EXPECT_EQ(summary.copied, 2);
  Strings placed;
  for (const auto& f : events.files()) placed.push_back(*f.destPath);
  EXPECT_EQ(placed, (Strings{"b.jpg", "c.jpg"})) << "the recovered partial frees b.jpg's name";
  EXPECT_EQ(to.manifestPaths(), (Strings{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(test::partialsUnder(to.dir.path()), Strings{"c-running.jpg.vessik-partial"});
  auto left = test::journalsIn(journals);
  // The crashed job's journal and this fill's own are both gone; only the running job's remains.
  EXPECT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.count("running-job.json"));
}

// A fill cut short, however, is completed by the next fill: nothing lost, nothing twice, no
// working file left.
TEST_F(Fill, AFillCutShortIsCompletedByTheNextOne) {
  // The arm function prepares the hooks and the control so that the first fill is cut at a chosen
  // file. The stopped flag marks the one case that ends in an orderly way, whose manifest is
  // checked before the next fill.
  struct Case {
    const char* name;
    std::function<void(EngineHooks&, RunControl&)> arm;
    bool stopped;
  };
  // An empty type not derived from std::exception, so a handler for standard exceptions does not
  // catch it; it ends the fill as an unforeseen failure.
  struct Died {};
  const std::vector<Case> cases = {
      {"stopped",
       [](EngineHooks& h, RunControl& c) {
         // Uses the crash hook only as a moment to act: it asks for a stop once 02.jpg is done and
         // returns false, so no crash follows.
         h.crashAfter = [&c](const std::string& rel) {
           if (rel == "02.jpg") c.stop();
           return false;
         };
       },
       true},
      {"died between files",
       [](EngineHooks& h, RunControl&) {
         h.crashAfter = [](const std::string& rel) { return rel == "02.jpg"; };
       },
       false},
      {"died mid-file",
       [](EngineHooks& h, RunControl&) {
         // Thrown after part of 03.jpg is written, so a partial file is under way when the fill is
         // cut.
         h.afterChunk = [](const std::string& rel) {
           if (rel == "03.jpg") throw Died{};
         };
       },
       false},
      {"drive pulled",
       [](EngineHooks& h, RunControl&) {
         h.pullDrive = [](const std::string& rel, int) { return rel == "03.jpg"; };
       },
       false},
      {"corrupt writes",
       [](EngineHooks& h, RunControl&) {
         // Ignores the attempt, so a retry of 03.jpg is corrupted as well and cannot rescue the
         // file.
         h.corruptWrite = [](const std::string& rel, int, int) { return rel == "03.jpg"; };
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive main{1, "Main"};
    Drive spare{2, "Spare"};
    test::Files files;
    for (int i = 0; i < 6; ++i)
      files.emplace_back(fmt::format("{:02}.jpg", i), std::string(9000, 'a' + i));
    main.record(files);
    RunControl first;
    EngineHooks hooks;
    // Must run before the engine is built, since the engine is handed the hooks as they are at
    // that point.
    c.arm(hooks, first);
    auto failing = test::makeEngine(volumes, journals, hooks);
    Events cut;
    bool threw = false;
    try {
      failing->fill(main.destination, spare.destination, CameraProfile(), "fill-cut", 4096, first,
                    cut.emit());
    } catch (...) {
      // The cases end in different ways, some by an exception and some not. The check that follows
      // ties the two together: a summary was emitted exactly when nothing was thrown.
      threw = true;
    }
    const Strings kinds = cut.kinds();
    const bool summarised = std::find(kinds.begin(), kinds.end(), "summary") != kinds.end();
    EXPECT_EQ(summarised, !threw) << "a summary only for a fill that ended";
    if (c.stopped) {
      // The file that triggered the stop is finished and recorded too, so the manifest holds 00 to
      // 02, and with nothing left to recover the journal is removed.
      EXPECT_EQ(spare.manifestPaths(), (Strings{"00.jpg", "01.jpg", "02.jpg"}))
          << "a stop records what was placed";
      EXPECT_TRUE(test::journalsIn(journals).empty());
    }

    Events second;
    // Uses the fixture's engine, which has no hooks but shares the journal folder, so it finds
    // whatever the failed fill left there.
    RunSummary summary = engine->fill(main.destination, spare.destination, CameraProfile(),
                                      "fill-next", 4096, control, second.emit());
    EXPECT_EQ(summary.verdict, RunVerdict::clearCard(2));
    // How many files were saved by the first fill differs from case to case; only the sum is fixed
    // at six.
    EXPECT_EQ(summary.alreadyPresent + summary.copied, 6);
    auto onSpare = test::filesUnder(spare.dir.path());
    // The manifest is not one of the source's files, so it is taken out before the folder is
    // compared by name and content.
    onSpare.erase("vessik-manifest.json");
    std::map<std::string, std::string> expected(files.begin(), files.end());
    EXPECT_EQ(onSpare, expected) << "every file once, no _2, no partial";
    EXPECT_EQ(spare.manifestPaths().size(), 6u);
    EXPECT_TRUE(test::journalsIn(journals).empty());
  }
}

// Many small files go in batches: the process dies in the middle of one, and the next fill still
// ends clear with every file once, no "_2", no partial file, and every file recorded once.
TEST_F(Fill, AProcessDyingInTheMiddleOfABatchOfSmallFilesLeavesWhatTheNextFillFinishes) {
  // The 36 extra files make a second, short batch, so a death can be placed in either of the two.
  constexpr int count = static_cast<int>(CarryJob::batchFiles) + 36;  // two batches
  struct Case {
    const char* where;
    test::DieAt at;
    int file;          // the file the process dies at
    int placedBefore;  // files under their final names on the spare copy when it dies
    // Files the next fill finds there: those placed, and those of the batch being placed, each
    // verified and recorded before the first move, which its recovery places by their records.
    int present;
  };
  // File 20 is the 21st, so dying as it is placed leaves 21 final names, and recovery places the
  // rest of the 256. The index count - 16 is batchFiles + 20, the same spot in the second batch;
  // by then count - 15 files are placed and all the rest recorded. Deaths while writing or reading
  // back leave nothing present, because no file of the batch was recorded as verified.
  const Case cases[] = {
      {"while writing the first batch", test::DieAt::writing, 20, 0, 0},
      {"while reading the first batch back", test::DieAt::readingBack, 20, 0, 0},
      {"while placing the first batch", test::DieAt::placing, 20, 21, 256},
      // The first batch is placed only once the second is written.
      {"while writing the second batch", test::DieAt::writing, count - 16, 0, 0},
      {"while placing the second batch", test::DieAt::placing, count - 16, count - 15, count},
  };
  test::Files files;
  // The number at the start of each content makes all contents differ; equal ones would be matched
  // to each other by hash and hide a lost file.
  for (int i = 0; i < count; ++i) {
    files.emplace_back(fmt::format("DCIM/IMG_{:04}.JPG", i),
                       fmt::format("{:04}", i) + std::string(3000, 'x'));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Drive main{1, "Main"};
    Drive spare{2, "Spare"};
    main.record(files);
    // The first fill runs and dies in a child process, so the parent learns about it only from
    // what it left on disk, as after a real crash.
    ASSERT_TRUE(test::diesInChild(c.at, files[c.file].first, [&](EngineHooks hooks, Emit emit) {
      RunControl first;
      test::makeEngine(volumes, journals, hooks)
          ->fill(main.destination, spare.destination, CameraProfile(), "fill-dies", 4096, first,
                 emit);
    }));
    // Files are placed in order, so those present must be exactly the first placedBefore ones.
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(fs::exists(spare / files[i].first), i < c.placedBefore) << files[i].first;
    }

    RunSummary summary = engine->fill(main.destination, spare.destination, CameraProfile(),
                                      "fill-next", 4096, control, [](const EngineEvent&) {});
    EXPECT_EQ(summary.verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(summary.alreadyPresent, c.present) << "the placed files are replayed";
    // What recovery brought in must not be copied again, so the two counts add up to the whole
    // set.
    EXPECT_EQ(summary.copied, count - c.present);
    auto onSpare = test::filesUnder(spare.dir.path());
    onSpare.erase("vessik-manifest.json");
    EXPECT_EQ(onSpare, (std::map<std::string, std::string>(files.begin(), files.end())))
        << "every file once, no _2, no partial";
    Strings recorded = spare.manifestPaths();
    // Sorted because the check is that each file is recorded once, not in which order. The
    // expected list needs no sorting, as the padded numbers are already in order.
    std::sort(recorded.begin(), recorded.end());
    Strings expected;
    for (const auto& [rel, content] : files) expected.push_back(rel);
    EXPECT_EQ(recorded, expected);
    EXPECT_TRUE(test::journalsIn(journals).empty());
  }
}

// A pause waits with nothing verified left behind as partial files: the batch already read back
// is placed, recorded and counted first, so a process that ends during the pause keeps it.
TEST_F(Fill, APausePlacesTheBatchAlreadyVerifiedBeforeItWaits) {
  // One full batch plus eight files, so the pause falls in a second batch that is still being
  // written.
  constexpr std::size_t first = CarryJob::batchFiles;
  test::Files files;
  for (std::size_t i = 0; i < first + 8; ++i) {
    files.emplace_back(fmt::format("DCIM/IMG_{:04}.JPG", i), fmt::format("{:04}", i) + "-bytes");
  }
  from.record(files);
  EngineHooks hooks;
  // Paused while the second batch is written: the first is synced and read back by then.
  hooks.afterChunk = [&](const std::string& rel) {
    // The request comes while the third file of the second batch is written. That file is finished
    // first, so the wait begins ahead of file first + 3, and three partials exist by then.
    if (rel == files[first + 2].first) control.pause();
  };
  int pauses = 0;
  // Checks the disk from inside the paused event, while the fill is held there, and then resumes
  // it from the same place; without that call the fill would go on waiting.
  const Emit emit = [&](const EngineEvent& e) {
    events.list.push_back(e);
    if (e.kind() != EngineEvent::Kind::paused) return;
    ++pauses;
    EXPECT_EQ(e, EngineEvent::paused(ControlEvent{files[first + 3].first}));
    // What a process ending now would leave: the first batch under its final names, each file
    // in the manifest or the journal, and only the second batch's partials.
    std::set<std::string> recorded;
    for (const std::string& path : to.manifestPaths()) recorded.insert(path);
    for (const auto& [name, journal] : test::journalsIn(journals)) {
      for (const JournalPlaced& placed : journal.placed) recorded.insert(placed.path);
    }
    for (std::size_t i = 0; i < first; ++i) {
      const fs::path placed = to / files[i].first;
      // A missing file reads as empty text here, so it fails the comparison with its path shown
      // instead of throwing inside the callback.
      EXPECT_EQ(fs::exists(placed) ? test::readFile(placed) : "", files[i].second) << placed;
      EXPECT_TRUE(recorded.contains(files[i].first)) << files[i].first;
    }
    EXPECT_EQ(test::partialsUnder(to.dir.path()).size(), 3u);
    // Every file event of the first batch must be out before the pause is announced, so a
    // listener's count matches the disk while it waits.
    EXPECT_EQ(events.files().size(), first) << "every placed file is reported before the wait";
    control.resume();
  };
  RunSummary summary = test::makeEngine(volumes, journals, hooks)
                           ->fill(from.destination, to.destination, CameraProfile(), "fill-paused",
                                  4096, control, emit);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(summary.verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(summary.copied, static_cast<int>(files.size()));
  EXPECT_EQ(to.manifestPaths().size(), files.size());
  EXPECT_TRUE(test::partialsUnder(to.dir.path()).empty());
}

TEST_F(Fill, UnreadableManifestsLoseNothing) {
  // Unreadable on the source: nothing is known to copy, and the log says why.
  from.put("a.jpg", "alpha");
  // Not valid JSON, so the source's records are unknown. The file a.jpg is there, but without a
  // record it has no known hash to copy against, and media is 0.
  from.put("vessik-manifest.json", "[broken");
  std::vector<std::string> logs;
  setLogSink([&](std::string_view line) { logs.emplace_back(line); });
  RunSummary summary = fill();
  EXPECT_EQ(summary.media, 0);
  EXPECT_EQ(summary.copied, 0);
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                          [](const std::string& l) { return l.find("cannot be read") != l.npos; }));
  // The fill only reads the source, so its broken manifest stays byte for byte as it was.
  EXPECT_EQ(test::readFile(from / "vessik-manifest.json"), "[broken");

  // Unreadable on the lagging copy: every file counts as missing and lands beside what is there;
  // the unreadable manifest is kept aside, never overwritten.
  fs::remove(from / "vessik-manifest.json");
  from.record({{"a.jpg", "alpha"}});
  // The same content is on the spare already, but with its manifest unreadable nothing says so.
  // The fill does not take it for a copy and places a_2.jpg next to it.
  to.put("a.jpg", "alpha");
  to.put("vessik-manifest.json", "[broken too");
  summary = fill("fill-unreadable-to");
  setLogSink(nullptr);
  EXPECT_EQ(summary.copied, 1);
  // The list still holds the first fill's events, so the last file event is the one that belongs
  // to this run.
  EXPECT_EQ(events.files().back().destPath, "a_2.jpg");
  EXPECT_EQ(to.manifestPaths(), Strings{"a_2.jpg"});
  int asides = 0;
  for (const auto& [rel, content] : test::filesUnder(to.dir.path())) {
    // The prefix test finds the kept manifest under its new name, and comparing the content shows
    // that it is the old one unchanged.
    if (rel.rfind("vessik-manifest.json.unreadable-", 0) == 0 && content == "[broken too") ++asides;
  }
  EXPECT_EQ(asides, 1);
  EXPECT_EQ(test::readFile(to / "a.jpg"), "alpha");
}

// A large manifest is written once a 32nd of its entries were placed since, but the journal that
// holds their records meanwhile never waits on more than a fixed number of them.
TEST(ManifestBatch, ALargeManifestWaitsForAThirtySecondButTheJournalForNoMoreThanItsCap) {
  TempDir dir;
  struct Case {
    std::size_t held;  // entries the manifest holds at the batch's last write
    std::size_t dueAt;
  };
  // A 32nd of 6,400 is 200, above the limit of 64 files, so the write is due at the 200th
  // addition. A 32nd of 33,000 would be 1,031, and there the cap on journal records comes first.
  for (const Case& c : {Case{6'400, 200}, Case{33'000, ManifestBatch::journalRecords}}) {
    ManifestBatch batch(dir.path(), {64, 3600});
    const auto entry = [](const std::string& path) {
      // Only the record matters, so no file is created; hashing the path gives each entry a hash
      // of its own.
      return ManifestEntry{sha256Hex(path), path, 1, Date{0}, "", "run", "x.jpg", {}};
    };
    // Whether a write is due is ignored while the manifest is being filled. The single write
    // afterwards sets the size from which the 32nd is reckoned.
    for (std::size_t i = 0; i < c.held; ++i) batch.add(entry(fmt::format("old/{}.jpg", i)));
    batch.write();
    std::size_t dueAt = 0;
    // Stops at the first addition that reports a write as due. If none does within 2,000, dueAt
    // stays 0 and the comparison fails.
    for (std::size_t i = 1; dueAt == 0 && i <= 2'000; ++i) {
      if (batch.add(entry(fmt::format("new/{}.jpg", i)))) dueAt = i;
    }
    EXPECT_EQ(dueAt, c.dueAt) << c.held;
    // Both cases use the same folder, so the manifest is removed to let the next batch start from
    // nothing.
    fs::remove(Manifest::fileURL(dir.path()));
  }
}

TEST(ManifestBatch, IsDueAtItsFileCountOrOnceItsTimeHasPassed) {
  TempDir dir;
  struct Case {
    ManifestBatch::Limits limits;
    std::vector<bool> due;
  };
  // With a limit of 2 files, each second addition is due, and writing starts the count again. With
  // a time limit of 0 seconds each addition is due at once, although 1000 files are far off.
  for (const Case& c :
       {Case{{2, 3600}, {false, true, false, true}}, Case{{1000, 0}, {true, true, true, true}}}) {
    ManifestBatch batch(dir.path(), c.limits);
    std::vector<bool> due;
    for (int i = 0; i < 4; ++i) {
      bool now = batch.add(test::recorded(dir.path(), fmt::format("{}.jpg", i), "x"));
      due.push_back(now);
      // An entry is pending from its addition until the write, whether or not a write is due yet.
      EXPECT_TRUE(batch.pending());
      if (now) batch.write();
    }
    EXPECT_EQ(due, c.due);
    EXPECT_FALSE(batch.pending());
    EXPECT_EQ(Manifest::load(dir.path()).entries.size(), 4u);
    fs::remove(Manifest::fileURL(dir.path()));
  }
}

// Another process holds the spare's manifest lock (a tool stopped with Ctrl-Z): the fill waits at
// its manifest write, tells its control whom it waits for, and a stop then ends it as a stop with
// its journal kept; once the holder lets go, the next fill finishes the job.
TEST_F(Fill, StopReachesAFillWaitingForAnotherWritersLock) {
  test::Files files = {{"a.jpg", "alpha"}, {"b.jpg", "bravo"}};
  from.record(files);
  // The lock is held by a process of its own, so the fill meets it as it would another program's,
  // and the pid can be compared with what the fill reports.
  test::HeldManifestLock holder(to.dir.path());
  ASSERT_NE(holder.pid(), 0);
  std::promise<LockWait> told;
  std::atomic<bool> toldOnce = false;
  // The callback also receives an empty value, which is passed over. A promise can be set only
  // once and throws on a second try, so the exchange lets only the first wait through.
  control.onLockWait([&](const std::optional<LockWait>& wait) {
    if (wait && !toldOnce.exchange(true)) told.set_value(*wait);
  });
  std::string ended = "finished";
  // The fill runs on its own thread because it will block on the lock. The text in ended is
  // written there and read only after the join, so it needs no lock.
  std::thread job([&] {
    try {
      fill("fill-held");
    } catch (const EngineError& error) {
      ended = error.code();
    }
  });
  // Blocks until the fill has reported its wait, so the stop below is sure to come while it is
  // waiting and not before.
  const LockWait wait = told.get_future().get();
  EXPECT_EQ(wait.pid, holder.pid());
  EXPECT_EQ(wait.writing, Manifest::fileURL(to.dir.path()));
  control.stop();
  job.join();
  EXPECT_EQ(ended, "stopped");
  // The reported wait must be withdrawn when it ends by a stop too, or a display would go on
  // naming the holder.
  EXPECT_FALSE(control.lockWait());
  EXPECT_FALSE(test::journalsIn(journals).empty()) << "the journal is kept";
  // Both files may be placed by now, but neither is recorded in the manifest; the journal kept
  // above is the only trace of them.
  EXPECT_EQ(to.manifestPaths(), Strings{});

  ASSERT_TRUE(holder.release());
  // The fixture's control has been stopped, so the second fill gets a fresh one.
  RunControl next;
  Events second;
  RunSummary summary = engine->fill(from.destination, to.destination, CameraProfile(), "fill-next",
                                    4096, next, second.emit());
  EXPECT_EQ(summary.verdict, RunVerdict::clearCard(2));
  auto onSpare = test::filesUnder(to.dir.path());
  onSpare.erase("vessik-manifest.json");
  // Exactly the two files with their own contents: what the stopped fill had placed is taken up
  // from its journal and not copied again as a_2.jpg or b_2.jpg.
  EXPECT_EQ(onSpare, (std::map<std::string, std::string>(files.begin(), files.end())));
  EXPECT_EQ(to.manifestPaths(), (Strings{"a.jpg", "b.jpg"}));
  EXPECT_TRUE(test::journalsIn(journals).empty());
}
