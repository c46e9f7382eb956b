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

std::string patterned(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

class Carry : public testing::Test {
 protected:
  std::shared_ptr<VessikEngine> engineWith(EngineHooks hooks) {
    return test::makeEngine(volumes, journals, std::move(hooks));
  }

  /// A file of from, carried to the same path on to.
  CarryFile fileFor(const std::string& rel, std::optional<std::string> expected = std::nullopt,
                    bool reportExpected = false) {
    fs::create_directories((to / rel).parent_path());
    return CarryFile{from / rel, to / rel, rel, std::move(expected), rel, 2, 1, reportExpected};
  }

  std::optional<JobJournal> savedJournal(const std::string& jobId) {
    auto all = test::journalsIn(journals);
    auto it = all.find(jobId + ".json");
    if (it == all.end()) return std::nullopt;
    return it->second;
  }

  TempDir store;
  fs::path journals = store / "Journal";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  RunControl control;
  Events events;
  Drive from{1, "Red"};
  Drive to{2, "Blue"};
};

}  // namespace

TEST_F(Carry, PlacesAVerifiedCopyOfEverySizeAndListsNothingBetweenFiles) {
  auto engine = engineWith({});
  CarryJob job(engine->context(), "job-sizes", 4096, control, events.emit());
  job.begin(0);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{10000}}) {
    SCOPED_TRACE(size);
    const std::string rel = "DCIM/" + std::to_string(size) + ".bin";
    from.put(rel, patterned(size));
    job.openFile(rel);
    auto placed = job.carry(fileFor(rel));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->url, to / rel);
    EXPECT_EQ(placed->relativePath, rel);
    EXPECT_EQ(placed->sha256, sha256Hex(patterned(size)));
    EXPECT_EQ(test::readFile(to / rel), patterned(size));
    EXPECT_EQ(savedJournal("job-sizes")->partials.size(), 1u)
        << "the partial stays listed until closed";
    job.closeFile(static_cast<std::int64_t>(size));
    EXPECT_TRUE(savedJournal("job-sizes")->partials.empty());
  }
  EXPECT_TRUE(test::partialsUnder(to.dir.path()).empty());
  EXPECT_EQ(events.kinds(), (std::vector<std::string>(4, "progress")));
  job.finish();
  EXPECT_FALSE(savedJournal("job-sizes"));
  EXPECT_EQ(events.kinds().back(), "copyDone");
}

TEST_F(Carry, ATakenNameGetsTheNextFreeNumberAndTheRelativePathFollows) {
  auto engine = engineWith({});
  CarryJob job(engine->context(), "job-clash", 4096, control, events.emit());
  from.put("2024/IMG_1.JPG", "new");
  to.put("2024/IMG_1.JPG", "old");
  to.put("2024/IMG_1_2.JPG", "older");
  auto placed = job.carry(fileFor("2024/IMG_1.JPG"));
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->relativePath, "2024/IMG_1_3.JPG");
  EXPECT_EQ(test::readFile(to / "2024/IMG_1.JPG"), "old") << "nothing is ever replaced";
  EXPECT_EQ(test::readFile(to / "2024/IMG_1_3.JPG"), "new");
}

TEST_F(Carry, ReadBacksThatFailAreRetriedTwiceThenTheFileFails) {
  struct Case {
    std::set<int> damaged;
    std::vector<int> retries;
    bool placed;
  };
  for (const Case& c : {Case{{}, {}, true}, Case{{1}, {1}, true}, Case{{1, 2}, {1, 2}, true},
                        Case{{1, 2, 3}, {1, 2, 3}, false}}) {
    SCOPED_TRACE(testing::PrintToString(c.retries));
    events.list.clear();
    EngineHooks hooks;
    hooks.corruptWrite = [&](const std::string& rel, int copy, int attempt) {
      EXPECT_EQ(rel, "clip.mov");
      EXPECT_EQ(copy, 2);
      return c.damaged.count(attempt) > 0;
    };
    auto engine = engineWith(hooks);
    fs::remove_all(to.dir.path() / "clip.mov");
    from.put("clip.mov", "frames");
    CarryJob job(engine->context(), "job-retries", 4096, control, events.emit());
    auto placed = job.carry(fileFor("clip.mov"));
    job.closeFile(6);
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
      EXPECT_EQ(files[0], (FileEvent{2, "clip.mov", sha256Hex("frames"), CopyCheck::mismatch,
                                     std::nullopt, 1}));
      EXPECT_EQ(events.kinds(),
                (std::vector<std::string>{"retry", "retry", "retry", "file", "progress"}));
    }
  }
}

TEST_F(Carry, ASourceThatNoLongerHasItsHashFailsAtOnceNamingTheChosenHash) {
  auto engine = engineWith({});
  from.put("a.jpg", "changed since");
  const std::string recordedHash = sha256Hex("as recorded");
  for (bool reportExpected : {false, true}) {
    events.list.clear();
    CarryJob job(engine->context(), "job-hash", 4096, control, events.emit());
    auto placed = job.carry(fileFor("a.jpg", recordedHash, reportExpected));
    EXPECT_FALSE(placed);
    EXPECT_TRUE(events.retryAttempts().empty()) << "no read-back for a wrong source";
    ASSERT_EQ(events.files().size(), 1u);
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
    from.put("big.mov", patterned(20000));
    const std::string jobId = std::string("job-") + (c.systemError ? "io" : "died");
    {
      CarryJob job(engine->context(), jobId, 4096, control, events.emit());
      if (c.systemError) {
        EXPECT_THROW(job.carry(fileFor("big.mov")), std::system_error);
      } else {
        EXPECT_THROW(job.carry(fileFor("big.mov")), Died);
      }
      auto journal = savedJournal(jobId);
      ASSERT_TRUE(journal);
      EXPECT_EQ(journal->partials,
                std::vector<std::string>{(to / "big.mov.vessik-partial").string()});
      // While the job lives its lock keeps another job's recovery away from the partial.
      JobJournal::recover(journals, "other-job", [](const fs::path&) { return true; });
      EXPECT_TRUE(fs::exists(to / "big.mov.vessik-partial"));
    }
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
    std::promise<void> announced;
    CarryJob job(engine->context(), stop ? "job-stop" : "job-resume", 4096, paused,
                 [&](const EngineEvent& e) {
                   seen.push_back(e);
                   announced.set_value();
                 });
    paused.pause();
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
    if (stop) {
      paused.stop();
    } else {
      paused.resume();
    }
    EXPECT_EQ(worker.get(), stop ? "stopped" : "went on");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], EngineEvent::paused(ControlEvent{"next.jpg"}));
  }
  RunControl stopped;
  stopped.stop();
  Events none;
  CarryJob job(engine->context(), "job-stopped", 4096, stopped, none.emit());
  EXPECT_THROW(job.openFile("a.jpg"), EngineError);
  EXPECT_TRUE(none.list.empty()) << "a stop is not announced by the carry";
}

TEST_F(Carry, TwoJobsCannotShareAnId) {
  auto engine = engineWith({});
  CarryJob first(engine->context(), "job-twice", 4096, control, events.emit());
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
