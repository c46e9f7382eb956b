// The stream a run hands its events through: in order, none lost, whatever the reader's takes meet.

#include "engine/backup/records/engine_event_stream.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using namespace vessik;

namespace {

EngineEvent numbered(std::int64_t n) { return EngineEvent::progress(ProgressEvent{n, 0, 0, 0}); }

std::int64_t numberOf(const EngineEvent& event) {
  return event.get<EngineEvent::Kind::progress>().bytesDone;
}

}  // namespace

// A script of the producer's pushes and the reader's takes, one thread: each take gets the next
// event in order, or nothing when none waits; ended only once finished and everything taken.
TEST(EngineEventStream, TakesEveryEventInOrderWhateverTheTakesMeet) {
  enum Step { push, tryNext, next, finish };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"one by one", {push, tryNext, push, next, push, tryNext, finish, next}},
      {"several waiting, taken one at a time",
       {push, push, push, tryNext, push, tryNext, tryNext, tryNext, tryNext, finish, next}},
      {"pushed while some are in hand",
       {push, push, tryNext, push, push, next, next, next, finish}},
      {"pushed again into the room of those taken",
       {push, push, push, next, next, next, push, push, next, push, tryNext, next, push, finish,
        tryNext, next}},
      {"finished with events waiting", {push, push, finish, push, tryNext, tryNext, next, next}},
      {"nothing at all", {tryNext, finish, next, tryNext}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [stream, producer] = EngineEventStream::make();
    std::int64_t pushed = 0, taken = 0;
    bool finished = false;
    for (Step step : c.steps) {
      switch (step) {
        case push:
          producer.push(numbered(pushed));
          if (!finished) ++pushed;
          break;
        case finish:
          producer.finish();
          finished = true;
          break;
        case tryNext:
        case next: {
          std::optional<EngineEvent> event = step == next ? stream.next() : stream.tryNext();
          if (taken < pushed) {
            ASSERT_TRUE(event);
            EXPECT_EQ(numberOf(*event), taken++);
          } else {
            EXPECT_FALSE(event);
          }
          break;
        }
      }
      EXPECT_EQ(stream.ended(), finished && taken == pushed);
    }
  }
}

// A reader waiting for the next event hears the stream end with its error, after every event
// pushed before it, however the pushes and its takes fell.
TEST(EngineEventStream, AWaitingReaderGetsEveryEventThenTheEnd) {
  for (int events : {0, 1, 255, 256, 257, 20'000}) {
    SCOPED_TRACE(events);
    auto [stream, producer] = EngineEventStream::make();
    std::thread run([&producer, events] {
      for (int i = 0; i < events; ++i) producer.push(numbered(i));
      producer.finish(std::make_exception_ptr(std::runtime_error("ended")));
    });
    std::int64_t taken = 0;
    for (;;) {
      std::optional<EngineEvent> event = taken % 3 == 0 ? stream.tryNext() : std::nullopt;
      if (!event) event = stream.next();
      if (!event) break;
      ASSERT_EQ(numberOf(*event), taken++);
    }
    run.join();
    EXPECT_EQ(taken, events);
    EXPECT_TRUE(stream.ended());
    EXPECT_TRUE(stream.error());
  }
}

// The reader's end let go with events in hand and waiting: they are freed, later pushes dropped.
TEST(EngineEventStream, ALetGoReaderDropsWhatItHadAndWhatComes) {
  auto [stream, producer] = EngineEventStream::make();
  for (int i = 0; i < 10; ++i) producer.push(numbered(i));
  ASSERT_TRUE(stream.tryNext());
  {
    EngineEventStream moved = std::move(stream);
    ASSERT_TRUE(moved.tryNext());
    EXPECT_EQ(numberOf(*moved.next()), 2) << "the events in hand went with it";
  }
  producer.push(numbered(10));
  producer.finish();
}
