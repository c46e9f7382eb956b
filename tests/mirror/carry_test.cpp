/*
 * Carries files between two temporary drives with CarryJob and checks the copies, the events and
 * the journal saved on disk. Files are queued, then carryQueued writes them as partial files,
 * reads them back, saves their records, moves them to their final names and calls back for each
 * one placed. The saved journal is what a later recovery works from, so several tests read it in
 * the middle of a job. Hooks and replaced file operations bring about damage, failing drives and
 * late name clashes.
 */
#include "engine/mirror/carry.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/core/sha256.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

// Bytes that tell chunks apart. The i / 7 term stretches the repeat from 256 to 1792 bytes, which
// doesn't divide the 4096 byte chunk: the first chunk starts with 0 and the second with 585 & 0xff
// = 73. A chunk written twice or in the wrong place therefore changes the hash.
std::string patterned(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

// Holds two drives, one journal folder and one event list for the carries of a test. Engines are
// made per test or per case, so that each can have its own hooks while they all share the same
// volumes and journals.
class Carry : public testing::Test {
 protected:
  std::shared_ptr<VessikEngine> engineWith(EngineHooks hooks) {
    return test::makeEngine(volumes, journals, std::move(hooks));
  }

  /// A file of from, carried to the same path on to.
  CarryFile fileFor(const std::string& rel, std::optional<std::string> expected = std::nullopt,
                    bool reportExpected = false) {
    fs::create_directories((to / rel).parent_path());
    // The values are positional and must follow the order of CarryFile's members. The 2 and the 1
    // are the numbers the tests expect back in FileEvent, and the 2 also in FailedFile.
    return CarryFile{from / rel,    to / rel, rel, std::move(expected), rel, 2, 1, reportExpected,
                     to.dir.path(), 0,        {},  from.dir.path()};
  }

  /// Carries one file as a batch of its own; where it was placed, or nullopt when it failed.
  static std::optional<CarryPlaced> carryOne(CarryJob& job, CarryFile file) {
    std::optional<CarryPlaced> placed;
    job.queue(std::move(file), {});
    // The callback runs only for a file that was placed, so placed stays empty after a failure and
    // the reason is in the job's events and failed().
    job.carryQueued([&](const CarryFile&, const CarryPlaced& where) { placed = where; });
    return placed;
  }

  // Reads the journal from disk, not from the job's memory, because the disk is all that a
  // recovery after a crash would have. Returns nullopt once the job's file is gone.
  std::optional<JobJournal> savedJournal(const std::string& jobId) {
    auto all = test::journalsIn(journals);
    auto it = all.find(jobId + ".json");
    if (it == all.end()) return std::nullopt;
    return it->second;
  }

  TempDir store;
  // Built from store, so it has to be declared after it.
  fs::path journals = store / "Journal";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  RunControl control;
  Events events;
  Drive from{1, "Red"};
  Drive to{2, "Blue"};
};

}  // namespace

TEST_F(Carry, PlacesAVerifiedCopyOfEverySizeAndListsItsPartialsUntilRecorded) {
  // With 4096 byte chunks these are no chunk, a part of one, exactly one, and three (4096 + 4096 +
  // 1808).
  const std::vector<std::size_t> sizes = {0, 1, 4096, 10000};
  std::vector<std::string> partials;
  for (std::size_t size : sizes) {
    const std::string rel = "DCIM/" + std::to_string(size) + ".bin";
    from.put(rel, patterned(size));
    partials.push_back((to / (rel + ".vessik-partial")).string());
  }
  // While the batch is written, the saved journal names every partial it will make.
  EngineHooks hooks;
  int chunks = 0;
  hooks.afterChunk = [&](const std::string&) {
    ++chunks;
    // Checked at each chunk, the first included, so the whole list must have been saved before a
    // byte is written. A partial the journal doesn't name would be left behind after a crash.
    EXPECT_EQ(savedJournal("job-sizes")->partials, partials);
  };
  auto engine = engineWith(hooks);
  CarryJob job(engine->context(), "job-sizes", 4096, control, events.emit());
  job.begin(0);
  std::vector<std::string> placedPaths;
  for (std::size_t size : sizes) {
    const std::string rel = "DCIM/" + std::to_string(size) + ".bin";
    CarryFile file = fileFor(rel);
    file.size = static_cast<std::int64_t>(size);
    // Not something the copy could work out, so finding it in the entry shows that the queued
    // record is carried through.
    file.record.camera = "Cam";
    job.queue(std::move(file), {});
  }
  job.carryQueued([&](const CarryFile& file, const CarryPlaced& placed) {
    SCOPED_TRACE(file.relativeTarget);
    // Relies on the callbacks coming in the order of queueing: the number placed so far is the
    // index of this file.
    const std::size_t size = sizes[placedPaths.size()];
    EXPECT_EQ(placed.url, to / file.relativeTarget);
    EXPECT_EQ(placed.relativePath, file.relativeTarget);
    EXPECT_EQ(placed.sha256, sha256Hex(patterned(size)));
    EXPECT_EQ(placed.entry.path, file.relativeTarget);
    EXPECT_EQ(placed.entry.sha256, placed.sha256);
    EXPECT_EQ(placed.entry.size, static_cast<std::int64_t>(size));
    EXPECT_EQ(placed.entry.camera, "Cam");
    EXPECT_EQ(test::readFile(placed.url), patterned(size));
    // Every verified file of the batch is recorded before the first is moved.
    std::vector<std::string> recorded;
    // Read inside the callback, so it shows the journal as it stood on disk at this file's turn,
    // the first file's included.
    const JobJournal journal = *savedJournal("job-sizes");
    for (const auto& record : journal.placed) {
      EXPECT_EQ(record.copyRoot, to.dir.path().string());
      recorded.push_back(record.path);
    }
    EXPECT_EQ(recorded.size(), sizes.size());
    placedPaths.push_back(placed.relativePath);
  });
  // The empty file writes no chunk, so the sum has three terms for four files.
  EXPECT_EQ(chunks, 1 + 1 + 3);
  EXPECT_EQ(placedPaths.size(), sizes.size());
  // A move is on the drive only once a manifest write syncs it: until then a power cut can leave
  // the file under its partial name, which recovery finds listed.
  EXPECT_EQ(savedJournal("job-sizes")->partials, partials) << "listed until recorded";
  EXPECT_EQ(savedJournal("job-sizes")->placed.size(), sizes.size());
  job.forgetPlaced(to.dir.path());
  EXPECT_TRUE(test::partialsUnder(to.dir.path()).empty());
  EXPECT_EQ(events.kinds(), (std::vector<std::string>(4, "progress")));
  // The byte count runs over the whole job and ends at 14097, the sum of the sizes.
  EXPECT_EQ(events.list.back().get<EngineEvent::Kind::progress>().bytesDone, 1 + 4096 + 10000);
  job.finish();
  // A finished job has nothing to recover, so its journal must be gone.
  EXPECT_FALSE(savedJournal("job-sizes"));
  EXPECT_EQ(events.kinds().back(), "copyDone");
}

TEST_F(Carry, ABatchCostsTheSameSyncsWhateverItsFileCount) {
  auto engine = engineWith({});
  auto syncsFor = [&](int files) {
    CountingFileOps counting;
    // Routes file operations through the counter until the scope ends. It is declared after
    // counting, so it is undone before the counter goes.
    ScopedFileOps scope(counting);
    CarryJob job(engine->context(), "job-count-" + std::to_string(files), 4096, control,
                 events.emit());
    for (int i = 0; i < files; ++i) {
      // The file count is part of the folder and of the job id, so the second run meets no taken
      // name and no journal from the first.
      const std::string rel = std::to_string(files) + "/" + std::to_string(i) + ".jpg";
      from.put(rel, patterned(100 + i));
      job.queue(fileFor(rel), {});
    }
    job.carryQueued([](const CarryFile&, const CarryPlaced&) {});
    return counting.syncs.load();
  };
  // One sync per file would make these differ by at least 38.
  EXPECT_EQ(syncsFor(2), syncsFor(40));
}

TEST_F(Carry, ATakenNameGetsTheNextFreeNumberAndTheRelativePathFollows) {
  auto engine = engineWith({});
  CarryJob job(engine->context(), "job-clash", 4096, control, events.emit());
  from.put("2024/IMG_1.JPG", "new");
  to.put("2024/IMG_1.JPG", "old");
  to.put("2024/IMG_1_2.JPG", "older");
  auto placed = carryOne(job, fileFor("2024/IMG_1.JPG"));
  ASSERT_TRUE(placed);
  // Numbers start at 2 and go before the extension. With the plain name and _2 taken by other
  // bytes, the next to try is _3.
  EXPECT_EQ(placed->relativePath, "2024/IMG_1_3.JPG");
  EXPECT_EQ(test::readFile(to / "2024/IMG_1.JPG"), "old") << "nothing is ever replaced";
  EXPECT_EQ(test::readFile(to / "2024/IMG_1_3.JPG"), "new");
}

// A taken name whose file holds the same bytes (another job carried the same file at once) is
// that file: recorded there once, this job's partial file gone. Only other bytes take a number.
TEST_F(Carry, ATakenNameHoldingTheSameBytesIsThatFile) {
  struct Case {
    const char* folder;
    std::vector<std::pair<std::string, std::string>> there;  // on the receiving drive first
    std::string placedAt;
    bool moved;  // this job's file moved to placedAt, rather than found there
  };
  // "NEW" is as long as "new", so the last case fails if files are compared by size alone.
  const Case cases[] = {
      {"the-name-holds-it", {{"IMG_1.JPG", "new"}}, "IMG_1.JPG", false},
      {"the-next-number-holds-it",
       {{"IMG_1.JPG", "old"}, {"IMG_1_2.JPG", "new"}},
       "IMG_1_2.JPG",
       false},
      {"same-size-other-bytes", {{"IMG_1.JPG", "NEW"}}, "IMG_1_2.JPG", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = c.folder;
    auto engine = engineWith({});
    CarryJob job(engine->context(), "job-" + folder, 4096, control, events.emit());
    from.put(folder + "/IMG_1.JPG", "new");
    // A set, because placedAt is also among the files already there when the copy was found rather
    // than moved.
    std::set<std::string> expected = {c.placedAt};
    for (const auto& [name, bytes] : c.there) {
      to.put(folder + "/" + name, bytes);
      expected.insert(name);
    }
    auto placed = carryOne(job, fileFor(folder + "/IMG_1.JPG"));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->relativePath, folder + "/" + c.placedAt);
    EXPECT_EQ(placed->entry.path, folder + "/" + c.placedAt);
    EXPECT_EQ(test::readFile(to / (folder + "/" + c.placedAt)), "new");
    // The files that stood there keep their bytes, whichever name the new one got.
    for (const auto& [name, bytes] : c.there) {
      EXPECT_EQ(test::readFile(to / (folder + "/" + name)), bytes);
    }
    // Lists what is really in the folder, so a stray partial file or a second copy would show up
    // as an extra name.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(to / folder)) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, expected) << "no other name, no partial file";
    // A file moved stays listed until the manifest is written; one found there is unlisted at once.
    EXPECT_EQ(savedJournal("job-" + folder)->partials.size(), c.moved ? 1u : 0u);
  }
}

// A file the job carries that stands at its name already (a recovery placed it there since the
// drives were compared) is the same file: recorded once, by that name, never again beside it.
TEST_F(Carry, ATakenNameHoldingTheSameBytesIsTheFileRecordedOnce) {
  struct Case {
    const char* there;  // at the wanted name before the carry
    const char* placedAt;
  };
  const Case cases[] = {{"the photo", "2024/IMG_1.JPG"}, {"the other", "2024/IMG_1_2.JPG"}};
  auto engine = engineWith({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.there);
    // Both cases use the same path, so the first one's result must go or it would decide the
    // second one's name.
    fs::remove_all(to / "2024");
    from.put("2024/IMG_1.JPG", "the photo");
    to.put("2024/IMG_1.JPG", c.there);
    CarryJob job(engine->context(), "job-there", 4096, control, events.emit());
    auto placed = carryOne(job, fileFor("2024/IMG_1.JPG"));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->relativePath, c.placedAt);
    EXPECT_EQ(placed->url, to / c.placedAt);
    EXPECT_EQ(placed->entry.path, c.placedAt);
    EXPECT_EQ(test::readFile(to / "2024/IMG_1.JPG"), c.there) << "nothing is ever replaced";
    EXPECT_EQ(test::readFile(to / c.placedAt), "the photo");
    // Two files when the carried one took a number beside the other, one when it was the file
    // already there.
    EXPECT_EQ(test::filesUnder(to / "2024").size(),
              std::string(c.placedAt).ends_with("_2.JPG") ? 2u : 1u);
    const JobJournal journal = *savedJournal("job-there");
    ASSERT_EQ(journal.placed.size(), 1u);
    EXPECT_EQ(journal.placed[0].path, c.placedAt) << "recorded under the name it stands at";
    // The next pass opens a job with the same id, so this one is ended first.
    job.endEarly();
  }
}

TEST_F(Carry, AFileFailingInABatchEndsInItsTurnAndTheRestIsPlaced) {
  auto engine = engineWith({});
  CarryJob job(engine->context(), "job-mixed", 4096, control, events.emit());
  from.put("a.jpg", "alpha");
  from.put("b.jpg", "BRAVO");  // not what was recorded
  from.put("c.jpg", "charlie");
  job.queue(fileFor("a.jpg"), {});
  // The recorded hash is that of "bravo", so the source itself is wrong. The last argument asks
  // for the expected hash, not the found one, in the event.
  job.queue(fileFor("b.jpg", sha256Hex("bravo"), true), {});
  job.queue(fileFor("c.jpg"), {});
  // The job reports failures itself and leaves the event of a placed file to this callback. Both
  // go into the same list, which is how the order between them can be checked.
  job.carryQueued([&](const CarryFile& file, const CarryPlaced& placed) {
    events.list.push_back(EngineEvent::file(
        FileEvent{2, file.sourcePath, placed.sha256, CopyCheck::ok, placed.relativePath, 1}));
  });
  // The failure of b.jpg stands between the two placed files, in its place in the queue, and each
  // file is followed by its progress whether it was placed or not.
  EXPECT_EQ(events.kinds(),
            (std::vector<std::string>{"file", "progress", "file", "progress", "file", "progress"}));
  auto files = events.files();
  EXPECT_EQ(files[0].check, CopyCheck::ok);
  // No destination path, as nothing was placed, and the hash is the expected one.
  EXPECT_EQ(files[1],
            (FileEvent{2, "b.jpg", sha256Hex("bravo"), CopyCheck::mismatch, std::nullopt, 1}));
  EXPECT_EQ(files[2].destPath, "c.jpg");
  EXPECT_EQ(job.failed(), (std::vector<FailedFile>{{"b.jpg", 2}}));
  EXPECT_FALSE(fs::exists(to / "b.jpg"));
  EXPECT_TRUE(test::partialsUnder(to.dir.path()).empty());
  auto journal = savedJournal("job-mixed");
  EXPECT_EQ(journal->partials, (std::vector<std::string>{(to / "a.jpg.vessik-partial").string(),
                                                         (to / "c.jpg.vessik-partial").string()}))
      << "the placed files' names wait for their record; the failed one's partial went";
  ASSERT_EQ(journal->placed.size(), 2u);
  EXPECT_EQ(journal->placed[0].path, "a.jpg");
  EXPECT_EQ(journal->placed[1].path, "c.jpg");
}

// The journal must never record a placed file under a name another file holds: a replay would
// take that file for it.
TEST_F(Carry, ANameTakenAfterTheRecordsAreSavedIsRecordedAnewBeforeTheMove) {
  // Hides existing files from the job. The search for a free name then takes x.jpg for free and
  // the record is saved under it, so the clash can first show at the move, as if another job had
  // taken the name in between.
  struct Blind : FileOps {
    bool exists(const fs::path&) override { return false; }
  } blind;
  ScopedFileOps scope(blind);
  auto engine = engineWith({});
  CarryJob job(engine->context(), "job-late-clash", 4096, control, events.emit());
  from.put("x.jpg", "new");
  to.put("x.jpg", "old");
  std::vector<std::string> recordedAtMove;
  job.queue(fileFor("x.jpg"), {});
  job.carryQueued([&](const CarryFile&, const CarryPlaced& placed) {
    EXPECT_EQ(placed.relativePath, "x_2.jpg");
    EXPECT_EQ(placed.entry.path, "x_2.jpg");
    // By the time of the callback the record under x.jpg must have been replaced, not joined, by
    // one under x_2.jpg.
    const JobJournal journal = *savedJournal("job-late-clash");
    for (const auto& record : journal.placed) {
      recordedAtMove.push_back(record.path);
    }
  });
  EXPECT_EQ(recordedAtMove, std::vector<std::string>{"x_2.jpg"});
  EXPECT_EQ(test::readFile(to / "x.jpg"), "old");
  EXPECT_EQ(test::readFile(to / "x_2.jpg"), "new");
}

TEST_F(Carry, ReadBacksThatFailAreRetriedTwiceThenTheFileFails) {
  struct Case {
    // The attempts, counted from 1, whose written bytes the hook damages.
    std::set<int> damaged;
    // A retry event carries the number of the attempt that failed. With {1, 2} damaged the third
    // attempt is good. With {1, 2, 3} the third event is followed by the failure, since there is
    // no fourth attempt.
    std::vector<int> retries;
    bool placed;
  };
  for (const Case& c : {Case{{}, {}, true}, Case{{1}, {1}, true}, Case{{1, 2}, {1, 2}, true},
                        Case{{1, 2, 3}, {1, 2, 3}, false}}) {
    SCOPED_TRACE(testing::PrintToString(c.retries));
    // The event list is shared by the cases, and the checks below count from an empty one.
    events.list.clear();
    EngineHooks hooks;
    hooks.corruptWrite = [&](const std::string& rel, int copy, int attempt) {
      EXPECT_EQ(rel, "clip.mov");
      EXPECT_EQ(copy, 2);
      return c.damaged.count(attempt) > 0;
    };
    auto engine = engineWith(hooks);
    // A clip left by the case before would hold the same bytes and be taken for this file.
    fs::remove_all(to.dir.path() / "clip.mov");
    from.put("clip.mov", "frames");
    CarryJob job(engine->context(), "job-retries", 4096, control, events.emit());
    CarryFile file = fileFor("clip.mov");
    file.size = 6;
    auto placed = carryOne(job, std::move(file));
    EXPECT_EQ(placed.has_value(), c.placed);
    EXPECT_EQ(events.retryAttempts(), c.retries);
    EXPECT_TRUE(test::partialsUnder(to.dir.path()).empty());
    if (c.placed) {
      EXPECT_EQ(test::readFile(to / "clip.mov"), "frames") << "the copy made again is whole";
      EXPECT_TRUE(job.failed().empty());
    } else {
      EXPECT_FALSE(fs::exists(to / "clip.mov"));
      EXPECT_EQ(job.failed(), (std::vector<FailedFile>{{"clip.mov", 2}}));
      auto files = events.files();
      ASSERT_EQ(files.size(), 1u);
      // The source was read correctly and only the copies were bad, so the event names the true
      // hash of "frames". The check is still a mismatch.
      EXPECT_EQ(files[0], (FileEvent{2, "clip.mov", sha256Hex("frames"), CopyCheck::mismatch,
                                     std::nullopt, 1}));
      EXPECT_EQ(events.kinds(),
                (std::vector<std::string>{"retry", "retry", "retry", "file", "progress"}));
    }
  }
}

TEST_F(Carry, ASourceThatNoLongerHasItsHashFailsAtOnceNamingTheChosenHash) {
  auto engine = engineWith({});
  // Differs from what was recorded, as if the file had been edited since. Copying again would give
  // the same wrong bytes, so no retry may follow.
  from.put("a.jpg", "changed since");
  const std::string recordedHash = sha256Hex("as recorded");
  for (bool reportExpected : {false, true}) {
    events.list.clear();
    CarryJob job(engine->context(), "job-hash", 4096, control, events.emit());
    auto placed = carryOne(job, fileFor("a.jpg", recordedHash, reportExpected));
    EXPECT_FALSE(placed);
    EXPECT_TRUE(events.retryAttempts().empty()) << "no read-back for a wrong source";
    ASSERT_EQ(events.files().size(), 1u);
    // The expected hash when reportExpected is set, otherwise the hash of what the source holds
    // now.
    EXPECT_EQ(events.files()[0].sha256, reportExpected ? recordedHash : sha256Hex("changed since"));
    EXPECT_FALSE(fs::exists(to / "a.jpg.vessik-partial"));
    EXPECT_FALSE(fs::exists(to / "a.jpg"));
  }
}

TEST_F(Carry, AJobThatDiesMidFileLeavesItsPartialListedForALaterRecovery) {
  struct Case {
    const char* name;
    std::function<void(EngineHooks&)> arm;
    bool systemError;
  };
  // Not derived from std::exception, so a handler for ordinary errors can't catch it. It unwinds
  // through the job the way an abrupt end would.
  struct Died {};
  const std::vector<Case> cases = {
      {"drive pulled", [](EngineHooks& h) { h.pullDrive = [](auto&, int) { return true; }; }, true},
      {"sync failed", [](EngineHooks& h) { h.failSync = [](int) { return true; }; }, true},
      {"process died", [](EngineHooks& h) { h.afterChunk = [](auto&) { throw Died{}; }; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHooks hooks;
    c.arm(hooks);
    auto engine = engineWith(hooks);
    // 20000 bytes are five chunks of 4096 or less, so dying after the first chunk leaves the file
    // incomplete.
    from.put("big.mov", patterned(20000));
    // The drive and sync cases share the id job-io. The second can open it because the recovery at
    // the end of the first removed the journal.
    const std::string jobId = std::string("job-") + (c.systemError ? "io" : "died");
    {
      CarryJob job(engine->context(), jobId, 4096, control, events.emit());
      if (c.systemError) {
        EXPECT_THROW(carryOne(job, fileFor("big.mov")), std::system_error);
      } else {
        EXPECT_THROW(carryOne(job, fileFor("big.mov")), Died);
      }
      // Read while the job object still lives, so the entry was saved before the failure and not
      // by the destructor.
      auto journal = savedJournal(jobId);
      ASSERT_TRUE(journal);
      EXPECT_EQ(journal->partials,
                std::vector<std::string>{(to / "big.mov.vessik-partial").string()});
      // While the job lives its lock keeps another job's recovery away from the partial.
      JobJournal::recover(journals, "other-job", [](const fs::path&) { return true; });
      EXPECT_TRUE(fs::exists(to / "big.mov.vessik-partial"));
    }
    // The job has gone and released its lock, so the same recovery that had to leave the partial
    // alone above may now remove it, together with the journal.
    EXPECT_FALSE(fs::exists(to / "big.mov"));
    JobJournal::recover(journals, "other-job", [](const fs::path&) { return true; });
    EXPECT_TRUE(test::partialsUnder(to.dir.path()).empty());
    EXPECT_FALSE(savedJournal(jobId));
  }
}

TEST_F(Carry, APausedJobAnnouncesThePauseOnceAndAStopWhilePausedEndsItSilently) {
  auto engine = engineWith({});
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "resumed");
    RunControl paused;
    std::vector<EngineEvent> seen;
    // Doubles as a check: a second event would make set_value throw. The test also waits on it to
    // know that the worker has reached the pause.
    std::promise<void> announced;
    CarryJob job(engine->context(), stop ? "job-stop" : "job-resume", 4096, paused,
                 [&](const EngineEvent& e) {
                   seen.push_back(e);
                   announced.set_value();
                 });
    // Paused before the worker starts, so openFile is certain to meet the pause.
    paused.pause();
    // openFile blocks while paused, so it needs a thread of its own and the test stays free to
    // resume or stop it. The outcome comes back as text: the error's code, or "went on".
    auto worker = std::async(std::launch::async, [&]() -> std::string {
      try {
        job.openFile("next.jpg");
        return "went on";
      } catch (const EngineError& e) {
        return e.code();
      }
    });
    // The pause is announced before the wait begins.
    announced.get_future().wait();
    // Stopping must wake the waiting worker as well as resuming does, or worker.get() below would
    // never return.
    if (stop) {
      paused.stop();
    } else {
      paused.resume();
    }
    // get() waits for the worker to end, so seen can be read after it without a lock.
    EXPECT_EQ(worker.get(), stop ? "stopped" : "went on");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], EngineEvent::paused(ControlEvent{"next.jpg"}));
  }
  RunControl stopped;
  stopped.stop();
  Events none;
  CarryJob job(engine->context(), "job-stopped", 4096, stopped, none.emit());
  // Here the stop came before the file was opened, with no pause. It must throw all the same.
  EXPECT_THROW(job.openFile("a.jpg"), EngineError);
  EXPECT_TRUE(none.list.empty()) << "a stop is not announced by the carry";
}

TEST_F(Carry, TwoJobsCannotShareAnId) {
  auto engine = engineWith({});
  CarryJob first(engine->context(), "job-twice", 4096, control, events.emit());
  // The first job is still alive and holds the id, so the second fails in its constructor, before
  // it could touch the first one's journal.
  EXPECT_THROW(CarryJob(engine->context(), "job-twice", 4096, control, events.emit()),
               std::runtime_error);
}

TEST(CarryProgress, RateAndTimeLeftFollowTheBytesDone) {
  struct Case {
    std::int64_t done, total;
    double seconds;
    double mb;
    int left;
  };
  // A MB is 1,000,000 bytes. 50 MB in 2 s is 25 MB/s, so the 100 MB left take 4 s. The shown rate
  // is rounded to one decimal, 1.25 to 1.3, but the times fit the exact one: 8.75 / 1.25 = 7 and
  // 6.66 / 3.33 = 2. No bytes done gives a rate and a time of 0, not a division by zero. No time
  // passed still gives a finite rate: 1000 bytes count as 1 MB/s, as if they had taken a
  // millisecond.
  for (Case c : {Case{0, 100, 5, 0, 0}, Case{50'000'000, 150'000'000, 2, 25, 4},
                 Case{1'250'000, 10'000'000, 1, 1.3, 7}, Case{1'000, 1'000, 0, 1, 0},
                 Case{3'330'000, 9'990'000, 1, 3.3, 2}}) {
    SCOPED_TRACE(testing::Message() << c.done << "/" << c.total << " in " << c.seconds);
    ProgressEvent p = progressAt(c.done, c.total, c.seconds);
    EXPECT_EQ(p.bytesDone, c.done);
    EXPECT_EQ(p.bytesTotal, c.total);
    EXPECT_DOUBLE_EQ(p.mbPerSecond, c.mb);
    EXPECT_EQ(p.secondsLeft, c.left);
  }
}
