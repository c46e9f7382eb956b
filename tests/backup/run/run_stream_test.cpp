// A run on its own thread: its stream, pausing, resuming and stopping it from another thread, and
// shutting down while runs are in flight.

#include <gtest/gtest.h>

#include <future>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/run/run_threads.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/lock_wait.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;
using Kind = EngineEvent::Kind;

namespace {

// Holds what drain() read from one stream: the events in arrival order, and the exception the
// stream ended with, null after a normal end.
struct Streamed {
  std::vector<EngineEvent> events;
  std::exception_ptr error;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.name());
    return out;
  }
  int count(Kind kind) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [kind](const auto& e) { return e.kind() == kind; }));
  }
  // Gives a run's ending as text the tests can compare. An exception_ptr can't be looked into, so
  // it is rethrown and caught: an EngineError gives its code, another standard exception its
  // message, so an unexpected failure shows up in the mismatch. Empty means there was no error.
  std::string errorCode() const {
    if (!error) return "";
    try {
      std::rethrow_exception(error);
    } catch (const EngineError& e) {
      return e.code();
    } catch (const std::exception& e) {
      return e.what();
    }
  }
};

// Reads the stream to its end; onEvent sees every event as it arrives.
Streamed drain(EngineEventStream& stream,
               const std::function<void(const EngineEvent&)>& onEvent = {}) {
  Streamed out;
  while (auto event = stream.next()) {
    // The callback runs on the reading thread, while the run is on its own, so it may pause,
    // resume or stop the run. It has to come before the move below, which empties the event.
    if (onEvent) onEvent(*event);
    out.events.push_back(std::move(*event));
  }
  EXPECT_TRUE(stream.ended());
  out.error = stream.error();
  return out;
}

// Both files take more than one chunk: at 64 KiB a chunk, A is read in two and B in three. A pause
// after a first chunk therefore falls inside the file. The strings keep the card's bytes for
// comparing with the copies.
struct TwoFiles : RunFixture {
  std::string a = add("DCIM/A.JPG", 100'000);
  std::string b = add("DCIM/B.JPG", 150'000);
};

}  // namespace

TEST(RunStream, EndsNormallyRightAfterTheSummary) {
  TwoFiles f;
  EngineEventStream stream = f.engine()->run(f.request(), std::make_shared<RunControl>());
  Streamed got = drain(stream);
  EXPECT_FALSE(got.error);
  ASSERT_FALSE(got.events.empty());
  EXPECT_EQ(got.events.back().kind(), Kind::summary);
  EXPECT_EQ(got.events.back().get<Kind::summary>().verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(got.count(Kind::paused) + got.count(Kind::stopped), 0);
  EXPECT_FALSE(stream.next()) << "nothing after the end";
}

TEST(RunStream, EndsWithTheRefusalAfterItsErrorEvent) {
  RunFixture f;
  RunRequest request = f.request();
  request.source = f.dir / "no card here";
  EngineEventStream stream = f.engine()->run(request, std::make_shared<RunControl>());
  Streamed got = drain(stream);
  // The refusal is told twice, as the only event and as the stream's error; not even a preflight
  // event comes before it.
  EXPECT_EQ(got.names(), std::vector<std::string>{"error"});
  EXPECT_EQ(got.errorCode(), "sourceMissing");
}

TEST(RunStream, PauseWaitsAtTheNextCheckpointAndResumeGoesOnWithoutAnotherEvent) {
  TwoFiles f;
  auto control = std::make_shared<RunControl>();
  // The hook fires after each chunk, and A has two. Without this flag the second chunk would pause
  // the run again and the count of one paused event below would fail.
  std::atomic<bool> pausedOnce{false};
  f.hooks.afterChunk = [&](const std::string& rel) {
    if (rel == "DCIM/A.JPG" && !pausedOnce.exchange(true)) control->pause();
  };
  EngineEventStream stream = f.engine()->run(f.request(), control);
  Streamed got = drain(stream, [&](const EngineEvent& event) {
    // The run waits until someone resumes it, so without this call the drain would wait forever
    // for the next event.
    if (event.kind() == Kind::paused) control->resume();
  });
  EXPECT_FALSE(got.error);
  ASSERT_EQ(got.count(Kind::paused), 1);
  auto paused = std::find_if(got.events.begin(), got.events.end(),
                             [](const auto& e) { return e.kind() == Kind::paused; });
  EXPECT_EQ(paused->get<Kind::paused>(), ControlEvent{"DCIM/A.JPG"});
  EXPECT_EQ(got.count(Kind::stopped), 0);
  EXPECT_EQ(got.events.back().get<Kind::summary>().verdict, RunVerdict::clearCard(2));
}

TEST(RunStream, StopWhilePausedEndsTheItemAndStillCommitsWhatWasWritten) {
  struct Case {
    const char* name;
    std::string pauseAfterChunkOf;  // empty: paused before the run starts
    std::vector<std::string> placed;
    bool stoppedEvent;
  };
  const std::vector<Case> cases = {
      {"paused in the middle of B", "DCIM/B.JPG", {"DCIM/A.JPG"}, true},
      {"paused before the first item", "", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFiles f;
    auto control = std::make_shared<RunControl>();
    // No item has begun when this pause is met, so the stop that follows has no item to end and no
    // stopped event is expected. The hook below stays idle in this case, since no file has an
    // empty path.
    if (c.pauseAfterChunkOf.empty()) control->pause();
    f.hooks.afterChunk = [&](const std::string& rel) {
      if (rel == c.pauseAfterChunkOf) control->pause();
    };
    EngineEventStream stream = f.engine()->run(f.request(), control);
    Streamed got = drain(stream, [&](const EngineEvent& event) {
      if (event.kind() == Kind::paused) control->stop();
    });
    EXPECT_EQ(got.errorCode(), "stopped");
    EXPECT_EQ(got.count(Kind::paused), 1);
    EXPECT_EQ(got.count(Kind::stopped), c.stoppedEvent ? 1 : 0);
    EXPECT_EQ(got.count(Kind::summary), 0);
    std::vector<std::string> placed;
    for (const auto& event : got.events) {
      // Each item has a file event per copy; looking at copy 1 alone lists it once. Copy 2 is
      // checked through its folder below.
      if (event.kind() == Kind::file && event.get<Kind::file>().copy == 1) {
        EXPECT_EQ(event.get<Kind::file>().check, CopyCheck::ok);
        placed.push_back(event.get<Kind::file>().sourcePath);
      }
    }
    EXPECT_EQ(placed, c.placed);
    // The extra file is the manifest: with A placed, copy 2 holds 1 + 1 = 2 files. With nothing
    // placed it holds none, not even a manifest.
    EXPECT_EQ(f.filesOn(2).size(), c.placed.size() + (c.placed.empty() ? 0 : 1));
  }
}

TEST(RunStream, PauseAndResumeBeforeAnyCheckpointLeaveNoTrace) {
  TwoFiles f;
  auto control = std::make_shared<RunControl>();
  control->pause();
  control->resume();
  EngineEventStream stream = f.engine()->run(f.request(), control);
  Streamed got = drain(stream);
  EXPECT_EQ(got.count(Kind::paused), 0);
  EXPECT_FALSE(got.error);
}

TEST(RunStream, DroppingTheStreamAndTheEngineLetsTheRunFinishOnItsOwn) {
  TwoFiles f;
  std::promise<void> dropped;
  std::shared_future<void> released = dropped.get_future().share();
  // Holds the run at its first chunk until the stream and the engine are gone, so it can't finish
  // early. Once the promise is set, the waits at later chunks return at once.
  f.hooks.afterChunk = [released](const std::string&) { released.wait(); };
  {
    std::shared_ptr<VessikEngine> engine = f.engine();
    EngineEventStream stream = engine->run(f.request(), std::make_shared<RunControl>());
  }
  dropped.set_value();
  // With the stream dropped there is no end to read up to, so this is the only way to know the
  // copies are finished before they are checked. It also keeps the fixture alive for as long as
  // the run uses it.
  RunThreads::waitAll();
  EXPECT_EQ(RunThreads::live(), 0);
  for (int copy : {1, 2}) {
    EXPECT_EQ(test::readFile(f.landed(copy, "A.JPG")), f.a);
    EXPECT_EQ(test::readFile(f.landed(copy, "B.JPG")), f.b);
    EXPECT_EQ(Manifest::load(f.copies[copy - 1]).entries.size(), 2u);
  }
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
}

TEST(RunStream, ShuttingDownStopsLiveRunsAndWaitsForThem) {
  TwoFiles f;
  auto control = std::make_shared<RunControl>();
  f.hooks.afterChunk = [&](const std::string& rel) {
    if (rel == "DCIM/B.JPG") control->pause();
  };
  EngineEventStream stream = f.engine()->run(f.request(), control);
  while (auto event = stream.next()) {
    if (event->kind() == Kind::paused) break;
  }
  // The run is paused inside B here and nobody will resume it, so this call must wake it as well
  // as stop it. It returns only once the run's thread is done, which the next line checks.
  VessikEngine::stopAllRuns();
  EXPECT_EQ(RunThreads::live(), 0);
  // The events left unread, and the error, can still be read after the run's thread has ended.
  Streamed rest = drain(stream);
  EXPECT_EQ(rest.errorCode(), "stopped");
  EXPECT_EQ(test::readFile(f.landed(1, "A.JPG")), f.a) << "what was written is committed";
}

TEST(RunStream, ExitingTheProcessWithARunInFlightStopsItCleanly) {
  TwoFiles f;
  for (int i = 0; i < 40; ++i) f.add("DCIM/MORE_" + std::to_string(i) + ".JPG", 50'000 + i);
  // Made before the fork so that the parent knows the job id under which the child's run saves its
  // journal.
  RunRequest request = f.request();
  // Output still buffered here would be copied into the child and printed a second time when
  // std::exit flushes it.
  std::fflush(stdout);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::promise<void> copying;
    std::atomic<bool> told{false};
    auto control = std::make_shared<RunControl>();
    // Held after its first chunk: a run that finished before the exit would prove nothing.
    f.hooks.afterChunk = [&](const std::string&) {
      // A promise can be set only once; a second set_value would throw on the run's thread. The
      // pause comes before it, so the main thread exits only after the run was told to hold.
      if (told.exchange(true)) return;
      control->pause();
      copying.set_value();
    };
    EngineEventStream stream = f.engine()->run(request, control);
    copying.get_future().wait();
    // Unlike _exit, this runs the exit handlers and static destructors, where the run has to be
    // stopped. Locals are not destroyed, so the fixture, the control and what the hook refers to
    // still stand meanwhile.
    std::exit(0);  // with the run in the middle of copying
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the process died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The run was stopped, not cut off: its journal is there, and whatever it placed is recorded.
  auto journal = f.journalOf(request.jobId);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->partials.empty());
  const std::size_t placed = f.filesOn(1).size();
  if (placed > 0) {
    // The count of files on the copy includes the manifest itself: three files there mean two
    // entries. A stop before anything was placed leaves no files, and there is then no manifest to
    // compare.
    EXPECT_EQ(Manifest::load(f.copies[0]).entries.size(), placed - 1);
  }
}

// Another process holds copy 1's manifest lock (a writer stopped with Ctrl-Z): the run waits for
// it at its manifest write, tells its control whom it waits for, and a stop then ends the run as a
// stop with its journal kept. Once the holder lets go, the next run finishes the job.
TEST(RunStream, StopReachesARunWaitingForAnotherWritersLock) {
  TwoFiles f;
  test::HeldManifestLock holder(f.copies[0]);
  ASSERT_NE(holder.pid(), 0);
  auto control = std::make_shared<RunControl>();
  std::promise<LockWait> told;
  std::atomic<bool> toldOnce = false;
  // The callback also gets an empty value, which is passed over, and it may be called more than
  // once, while the promise takes one value.
  control->onLockWait([&](const std::optional<LockWait>& wait) {
    if (wait && !toldOnce.exchange(true)) told.set_value(*wait);
  });
  const RunRequest request = f.request();
  EngineEventStream stream = f.engine()->run(request, control);
  // Blocks until the run reports its wait, so that the stop below reaches it at the lock and not
  // at an earlier checkpoint.
  const LockWait wait = told.get_future().get();
  EXPECT_EQ(wait.pid, holder.pid());
  EXPECT_EQ(wait.writing, Manifest::fileURL(f.copies[0]));
  control->stop();
  Streamed rest = drain(stream);
  EXPECT_EQ(rest.errorCode(), "stopped");
  EXPECT_EQ(rest.count(Kind::summary), 0);
  EXPECT_FALSE(control->lockWait());
  const std::optional<JobJournal> journal = f.journalOf(request.jobId);
  ASSERT_TRUE(journal) << "the journal is kept";
  EXPECT_FALSE(journal->placed.empty()) << "copy 1's records wait in it";
  // The lock was not obtained, so the manifest took no entries; the journal checked above is what
  // lets the next run record these files without copying them under second names.
  EXPECT_TRUE(Manifest::load(f.copies[0]).entries.empty());

  // The lock has to be released first, or the next run would wait for it in the same place with
  // nobody to stop it.
  ASSERT_TRUE(holder.release());
  const Outcome again = f.perform();
  ASSERT_TRUE(again.summary) << (again.error ? again.error->message() : again.otherError);
  EXPECT_EQ(again.summary->verdict, RunVerdict::clearCard(2));
  f.expectComplete(1, {"DCIM/A.JPG", "DCIM/B.JPG"}, {f.a, f.b});
  f.expectComplete(2, {"DCIM/A.JPG", "DCIM/B.JPG"}, {f.a, f.b});
}
