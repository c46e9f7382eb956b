// The open-file limit: a run keeps its handles within the limit it starts under. Running out of
// handles anyway is held in tests/unsanitized/, which the sanitizers cannot run.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/run/run.hpp"
#include "engine/core/open_files.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;

namespace {

bool limitOpenFiles(rlim_t soft, rlim_t hard) {
  const rlimit low{soft, hard};
  return ::setrlimit(RLIMIT_NOFILE, &low) == 0;
}

}  // namespace

TEST(OpenFileLimit, TheRunsBoundsLeaveTheMarginFreeAndNeverPassTheirCeilings) {
  for (std::size_t limit :
       {std::size_t{0}, std::size_t{16}, std::size_t{64}, std::size_t{100}, std::size_t{128},
        std::size_t{256}, std::size_t{512}, std::size_t{1024}, std::size_t{1} << 20}) {
    SCOPED_TRACE(limit);
    const HandleBounds bounds = handleBounds(limit);
    EXPECT_GE(bounds.batchWrites, 1u);
    EXPECT_GE(bounds.readBackFiles, 1u);
    EXPECT_LE(bounds.batchWrites, batchWriteLimit);
    EXPECT_LE(bounds.readBackFiles, readBackFilesLimit);
    // The batch being written and those with the checkers, and the files read ahead, beside
    // everything else the process holds.
    EXPECT_GE(bounds.batchesChecked, 1u);
    EXPECT_LE(bounds.batchesChecked, 2u);
    if (limit >= handleMargin + 3) {
      EXPECT_LE(
          (1 + bounds.batchesChecked) * bounds.batchWrites + bounds.readBackFiles + handleMargin,
          limit);
    }
  }
  const std::size_t roomForAll = 2 * batchWriteLimit + readBackFilesLimit + handleMargin;
  EXPECT_EQ(handleBounds(roomForAll), (HandleBounds{batchWriteLimit, readBackFilesLimit, 1}));
  EXPECT_EQ(handleBounds(roomForAll - 2).batchWrites, batchWriteLimit - 1);
  // A second batch goes to the checkers only with room for three of the bound: a lower limit
  // keeps the batches as large rather than making them smaller.
  EXPECT_EQ(handleBounds(roomForAll + batchWriteLimit),
            (HandleBounds{batchWriteLimit, readBackFilesLimit, 2}));
  EXPECT_EQ(handleBounds(roomForAll + batchWriteLimit - 1).batchesChecked, 1u);
  EXPECT_EQ(handleBounds(std::size_t{1} << 20).batchesChecked, 2u);
  // A test's bound of a batch's writes lowers the run's, never raises it, and a low limit still
  // lowers both.
  struct Case {
    std::size_t limit, writesAtMost, batchWrites;
  };
  for (const Case& c :
       {Case{roomForAll, 100, 100}, Case{roomForAll, 2 * batchWriteLimit, batchWriteLimit},
        Case{128, 100, 28}, Case{std::size_t{1} << 20, 0, batchWriteLimit}}) {
    SCOPED_TRACE(fmt::format("limit {}, at most {}", c.limit, c.writesAtMost));
    EXPECT_EQ(handleBounds(c.limit, c.writesAtMost).batchWrites, c.batchWrites);
  }
}

// A run under a limit it cannot raise, below two batches' worth of writes, still completes.
TEST(OpenFileLimit, ARunCompletesUnderALowHardLimit) {
  RunFixture f;
  std::vector<std::string> rels, bytes;
  for (int i = 0; i < 150; ++i) {  // 300 writes on two copies
    rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
    bytes.push_back(f.add(rels.back(), 2000 + i));
  }
  auto problems = test::inChildProcess(
      [] { return limitOpenFiles(128, 128); },
      [&] {
        test::Problems p;
        Outcome run = f.perform();
        p.check(run.summary.has_value(), "the run ended early: " + run.otherError);
        if (run.summary) {
          p.check(run.summary->verdict == RunVerdict::clearCard(2), "the run did not end clear");
        }
        return p.text;
      });
  if (!problems) GTEST_SKIP() << "the open-file limit cannot be lowered here";
  EXPECT_EQ(*problems, "");
  f.expectComplete(1, rels, bytes);
  f.expectComplete(2, rels, bytes);
}
