// A run whose threads the system refuses, at any start: each helper thread's work is done on the
// run's own thread, the run itself not starting is an error with words, and nothing is left that
// the next run does not finish.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "backup/run/run_fixtures.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/vessik_engine.hpp"

using namespace vessik;
using namespace vessik::test::run;

namespace {

struct Card {
  const char* name;
  int files;
  std::size_t size;
};

// Small files go through the reading ahead and the copies' makers; large ones through the
// chunk writers and the hasher. Both cross several batches, whose checks and moves run on
// threads of their own.
const Card cards[] = {{"small files", 70, 3000}, {"large files", 4, 300'000}};

struct CardRun : RunFixture {
  std::vector<std::string> rels;
  std::vector<std::string> bytes;
  explicit CardRun(const Card& card) {
    for (int i = 0; i < card.files; ++i) {
      rels.push_back("DCIM/IMG_" + std::to_string(1000 + i) + ".JPG");
      bytes.push_back(add(rels.back(), card.size + static_cast<std::size_t>(i)));
    }
  }
  void expectComplete() const {
    RunFixture::expectComplete(1, rels, bytes);
    RunFixture::expectComplete(2, rels, bytes);
    EXPECT_EQ(journalEntries(), std::vector<std::string>{});
  }
};

// The trials are about threads, not durability: nothing waits for the disk.
struct NoDiskSyncs : FileOps {
  int fullSync(int) override { return 0; }
  int syncFileSystem(int) override { return 0; }
};

struct Refused {
  Refused(int first, int last) { refuseThreadStarts(first, last); }
  ~Refused() { refuseThreadStarts(0, 0); }
};

int startsOfAPlainRun(const Card& card) {
  CardRun f(card);
  refuseThreadStarts(0, 0);
  Outcome plain = f.perform();
  EXPECT_TRUE(plain.summary) << plain.otherError;
  return threadStartsAsked();
}

}  // namespace

TEST(ThreadRefused, ARunGoesOnWithoutAnyThreadItCannotStartAtAnyStart) {
  NoDiskSyncs noSyncs;
  ScopedFileOps quick(noSyncs);
  for (const Card& card : cards) {
    const int starts = startsOfAPlainRun(card);
    EXPECT_GT(starts, 2) << card.name;
    // Every start from the nth on refused (as when the user's processes reach their limit), or
    // only the nth.
    for (const bool onward : {true, false}) {
      for (int n = 1; n <= starts + 1; ++n) {
        SCOPED_TRACE(std::string(card.name) + (onward ? ", refused from start " : ", start ") +
                     std::to_string(n));
        CardRun f(card);
        Outcome outcome;
        {
          Refused refused(n, onward ? INT_MAX : n);
          outcome = f.perform();
        }
        ASSERT_TRUE(outcome.summary) << outcome.otherError;
        EXPECT_EQ(outcome.summary->verdict, RunVerdict::clearCard(2));
        EXPECT_EQ(outcome.summary->copied, card.files);
        f.expectComplete();
      }
    }
  }
}

TEST(ThreadRefused, ARunStartsItsThreadsOnceHoweverManyBatchesItCommits) {
  NoDiskSyncs noSyncs;
  ScopedFileOps quick(noSyncs);
  // Two copies of 3,000-byte files: 100 files are one batch, 1,100 are nine.
  const int oneBatch = startsOfAPlainRun(Card{"one batch", 100, 3000});
  const int nineBatches = startsOfAPlainRun(Card{"nine batches", 1100, 3000});
  EXPECT_EQ(nineBatches, oneBatch);
}

TEST(ThreadRefused, ARunThatCannotStartEndsItsStreamWithWordsAndTheNextRunsAsUsual) {
  CardRun f(cards[0]);
  {
    Refused refused(1, INT_MAX);
    EngineEventStream stream = f.engine()->run(f.request(), std::make_shared<RunControl>());
    EXPECT_FALSE(stream.next());
    ASSERT_TRUE(stream.error());
    try {
      std::rethrow_exception(stream.error());
    } catch (const std::system_error& error) {
      EXPECT_TRUE(isThreadRefusal(error));
      EXPECT_STREQ(error.what(), threadRefusedError("the run").what());
    }
  }
  EXPECT_EQ(f.filesOn(1), std::vector<std::string>{});
  EngineEventStream stream = f.engine()->run(f.request(), std::make_shared<RunControl>());
  std::optional<EngineEvent> last;
  while (auto event = stream.next()) last = std::move(event);
  EXPECT_FALSE(stream.error());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->get<EngineEvent::Kind::summary>().verdict, RunVerdict::clearCard(2));
  f.expectComplete();
}

TEST(ThreadRefused, ARunAgainFindsEveryFileWhicheverThreadIsRefused) {
  NoDiskSyncs noSyncs;
  ScopedFileOps quick(noSyncs);
  const Card& card = cards[0];
  CardRun f(card);
  ASSERT_TRUE(f.perform().summary);
  refuseThreadStarts(0, 0);
  ASSERT_TRUE(f.perform().summary);
  const int starts = threadStartsAsked();
  for (int n = 1; n <= starts + 1; ++n) {
    SCOPED_TRACE("refused from start " + std::to_string(n));
    Outcome outcome;
    {
      Refused refused(n, INT_MAX);
      outcome = f.perform();
    }
    ASSERT_TRUE(outcome.summary) << outcome.otherError;
    EXPECT_EQ(outcome.summary->verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(outcome.summary->alreadyPresent, card.files);
    EXPECT_EQ(outcome.summary->copied, 0);
  }
  f.expectComplete();
}
