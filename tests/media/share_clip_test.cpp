/*
 * Runs ShareClipJob on small synthetic orders and checks the path it hands back, the lines it logs
 * and the files it leaves. An order carries callbacks for frames and sound, which the tests
 * replace to count, fail or cancel. The job works on threads of its own, so Ended turns its
 * completion callback into a future, and what those threads write is compared after the job has
 * reported its end or gone out of scope.
 */
#include "engine/media/share_clip.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <mutex>

#include "engine/core/log.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using namespace vessik::media;
namespace fs = std::filesystem;

namespace {

// The buffer belongs to the shared pointer passed as the frame's last member, so the raw pixel
// pointer stays valid while some holder keeps the frame. A row is 32 * 4 = 128 bytes.
ShareFrame flat(std::int64_t) {
  constexpr int w = 32;
  constexpr int h = 32;
  auto pixels = std::make_shared<std::vector<std::uint32_t>>(w * h, 0xff806040u);
  return {w, h, w * 4, reinterpret_cast<const std::uint8_t*>(pixels->data()), pixels};
}

std::optional<ShareSound> someSound() {
  ShareSound sound;
  // At 44100 samples a second and one channel this is one second, the length order() asks for.
  sound.samples.assign(44100, 0.1f);
  return sound;
}

// Collects the log lines of one test.
struct Lines {
  std::mutex mutex;
  std::vector<std::string> lines;
  // The sink captures this and may be called from the job's threads, hence the mutex. Declare
  // Lines before the job, so that the job is destroyed first.
  Lines() {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    });
  }
  // Replaces the sink that points at this object before its members go.
  ~Lines() { setLogSink({}); }
};

// Gives bare file names, and an empty list for a missing folder. Directory order is unspecified,
// so the callers compare at most one name or loop over them.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  return out;
}

// The callback holds this, so an Ended must outlive its job. A second call would make set_value
// throw, as a promise takes one value.
struct Ended {
  std::promise<std::optional<fs::path>> promise;
  ShareClipJob::Done done() {
    return [this](std::optional<fs::path> clip) { promise.set_value(std::move(clip)); };
  }
};

ShareClipOrder order(const fs::path& folder) {
  ShareClipOrder o;
  o.files = ShareClipFiles::in(folder / "Tickets", "Vessik-run-0007");
  o.width = 64;
  o.height = 48;
  o.seconds = 1;
  o.frame = [](std::int64_t i, double) { return flat(i); };
  o.sound = someSound;
  o.failureLine = "could not make the clip: ";
  return o;
}

}  // namespace

TEST(ShareClipJob, MakesTheClipAndKeepsOnlyIt) {
  test::TempDir dir;
  // Old files of the same clip are replaced.
  test::writeFile(dir / "Tickets/Vessik-run-0007-sound.caf", "old");
  test::writeFile(dir / "Tickets/Vessik-run-0007.mp4", "old");
  Ended ended;
  std::int64_t painted = 0;
  int paintersNice = 0;
  ShareClipOrder o = order(dir.path());
  o.frame = [&](std::int64_t i, double t) {
    // On Linux the nice value belongs to a thread, so it has to be read here, on the thread that
    // paints.
    if (i == 0) paintersNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    EXPECT_EQ(i, painted);
    // Frame 15, for example, is due at 0.5 s.
    EXPECT_DOUBLE_EQ(t, i / 30.0);
    ++painted;
    return flat(i);
  };
  ShareClipJob job(o, ended.done());
  const auto clip = ended.promise.get_future().get();
  ASSERT_TRUE(clip);
  EXPECT_EQ(*clip, dir / "Tickets/Vessik-run-0007.mp4");
  EXPECT_EQ(filesIn(dir / "Tickets"), std::vector<fs::path>{"Vessik-run-0007.mp4"});
  // The old file held three bytes, so this also shows that it was replaced.
  EXPECT_GT(fs::file_size(*clip), 1000U);
  job.cancel();  // after the end: nothing left to stop
  EXPECT_EQ(painted, 30);
  // The clip's threads give way to the caller's.
  const int callersNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  // 19 is the highest nice value Linux has. A caller already there leaves the painter no room to
  // be nicer.
  if (callersNice < 19) {
    EXPECT_GT(paintersNice, callersNice);
  }
}

// Each frame is a full picture (8 MiB at the clip's size): the painter never runs more than the
// queue's depth ahead of the encoder, so the job holds a few frames however long the clip.
TEST(ShareClipJob, HoldsOnlyTheQueuesFramesAtOnce) {
  test::TempDir dir;
  struct Held {
    std::mutex mutex;
    int now = 0;
    int most = 0;
  };
  auto held = std::make_shared<Held>();
  ShareClipOrder o = order(dir.path());
  // Two seconds are 60 frames, to be set against the bound of queueDepth + 2 below.
  o.seconds = 2;
  o.frame = [held](std::int64_t i, double) {
    ShareFrame frame = flat(i);
    {
      std::lock_guard lock(held->mutex);
      held->most = std::max(held->most, ++held->now);
    }
    // Counted out as the last holder lets the picture go.
    frame.owner =
        std::shared_ptr<const void>(frame.owner.get(), [held, pixels = frame.owner](auto) {
          // The deleter frees nothing by hand: its captured pixels keep the buffer alive and go
          // with it. The last holder may let go on another thread, so the count is locked.
          std::lock_guard lock(held->mutex);
          --held->now;
        });
    return frame;
  };
  Ended ended;
  {
    // The inner scope destroys the job before the counts are read, so a frame it still held would
    // show in now.
    ShareClipJob job(o, ended.done());
    ASSERT_TRUE(ended.promise.get_future().get());
  }
  // One being painted, the queue's, and one being encoded.
  EXPECT_LE(held->most, static_cast<int>(ShareClipJob::queueDepth) + 2);
  EXPECT_EQ(held->now, 0);
}

TEST(ShareClipJob, AFailureIsALogLineAndLeavesNoIntermediates) {
  struct Case {
    const char* name;
    std::function<void(ShareClipOrder&)> change;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"failing frame",
       [](ShareClipOrder& o) {
         o.frame = [](std::int64_t i, double) -> ShareFrame {
           // Thrown on the painting side, this must come out as the failed step, "frame 3",
           // without the exception's own text.
           if (i == 3) throw std::runtime_error("cannot paint");
           return flat(i);
         };
       },
       {"could not make the clip: frame 3"}},
      {"no sound", [](ShareClipOrder& o) { o.sound = [] { return std::nullopt; }; }, {}},
      {"sound without samples' channels",
       [](ShareClipOrder& o) {
         o.sound = [] {
           ShareSound bad;
           bad.channels = 0;
           return std::optional(bad);
         };
       },
       {"could not make the clip: start"}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    Lines lines;
    Ended ended;
    ShareClipOrder o = order(dir.path());
    c.change(o);
    ShareClipJob job(o, ended.done());
    EXPECT_FALSE(ended.promise.get_future().get()) << c.name;
    // Cancelling a job that has ended must add no log line, so it comes before the comparison.
    job.cancel();
    EXPECT_EQ(lines.lines, c.lines) << c.name;
    for (const fs::path& file : filesIn(dir / "Tickets")) {
      EXPECT_EQ(file.extension(), ".mp4") << c.name;  // a partial clip may stay
    }
  }
  // A caches folder that is a file: the clip cannot be written.
  test::TempDir dir;
  test::writeFile(dir / "Tickets", "a file");
  Lines lines;
  Ended ended;
  ShareClipJob job(order(dir.path()), ended.done());
  EXPECT_FALSE(ended.promise.get_future().get());
  job.cancel();
  ASSERT_EQ(lines.lines.size(), 1U);
  // Tests that the line starts with the order's failureLine; the step named after it is left open.
  EXPECT_EQ(lines.lines[0].rfind("could not make the clip: ", 0), 0U);
}

TEST(ShareClipJob, CancellingMidClipGivesNothingAndLeavesNoFile) {
  test::TempDir dir;
  Lines lines;
  bool called = false;
  ShareClipOrder o = order(dir.path());
  // Four seconds are 120 frames, so the request at frame 20 comes well before the end.
  o.seconds = 4;
  std::promise<ShareClipJob*> started;
  std::promise<void> asked;
  auto job = started.get_future().share();
  o.frame = [&, job](std::int64_t i, double) {
    if (i == 20) {
      // Painting may start before the constructor returns, so get() blocks until the test has
      // passed the job's address. The request is made on the painting thread and so must not wait
      // for that thread to end.
      job.get()->requestCancel();
      asked.set_value();
    }
    return flat(i);
  };
  {
    ShareClipJob running(o, [&](std::optional<fs::path>) { called = true; });
    started.set_value(&running);
    // Without this wait the scope could close before frame 20 has asked.
    asked.get_future().wait();
    // Leaving the scope waits for both threads.
  }
  // A cancel is no failure: the callback is not called and nothing is logged.
  EXPECT_FALSE(called);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_TRUE(filesIn(dir / "Tickets").empty());
}
