// The carry's pace: the desk's time left and speed follow the files checked on every live copy,
// not the engine's copying, which runs a batch or more ahead of the checks.
#include "Vessik/runwords/carry_pace.hpp"

#include <gtest/gtest.h>

#include "Vessik/runwords/column_lines.hpp"
#include "Vessik/runwords/progress_text.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "Vessik/runwords/text_helpers.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

constexpr std::int64_t MB = 1'000'000;

// Four files of 10 MB, all copied: the engine's own estimate is "0s left".
CarryPace fourCopied() {
  CarryPace pace;
  pace.started = Date{1000};
  pace.bytesAfter = {10 * MB, 20 * MB, 30 * MB, 40 * MB};
  pace.bytesTotal = 40 * MB;
  return pace;
}

RunState carryOnTwo() {
  RunState state;
  state.stage = Stage::carry;
  state.copyCount = 2;
  state.targets = {{"T7", "/media/T7"}, {"T9", "/media/T9"}};
  PlanReport report;
  report.media = 4;
  state.report = report;
  return state;
}

}  // namespace

TEST(CarryPace, TimeLeftAndSpeedCoverTheChecking) {
  struct Case {
    int checked;
    double seconds;
    std::optional<std::int64_t> bytes;
    int secondsLeft;
    double mbPerSecond;
  };
  const Case cases[] = {
      {0, 2, std::nullopt, 0, 0},  // nothing checked yet: no figure to show
      {1, 2, 10 * MB, 6, 5},       // 30 MB to check at 5 MB/s
      {2, 4, 20 * MB, 4, 5},       // copying done, half of it checked: 4 s left, not 0
      {4, 8, 40 * MB, 0, 5},       // all checked
      {6, 8, 40 * MB, 0, 5},       // files found already on the copies count before their progress
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checked);
    const auto progress = checkedProgress(fourCopied(), c.checked, Date{1000 + c.seconds});
    ASSERT_EQ(progress.has_value(), c.bytes.has_value());
    if (!progress) continue;
    EXPECT_EQ(progress->bytesDone, *c.bytes);
    EXPECT_EQ(progress->bytesTotal, 40 * MB);
    EXPECT_EQ(progress->secondsLeft, c.secondsLeft);
    EXPECT_DOUBLE_EQ(progress->mbPerSecond, c.mbPerSecond);
  }
  EXPECT_EQ(checkedProgress(CarryPace{Date{1000}, {}, 0}, 3, Date{1002}), std::nullopt);
}

TEST(CarryPace, LiveCopiesCountTheSlowerCopyAndSkipLostOnes) {
  RunState state = carryOnTwo();
  EXPECT_EQ(liveChecks(state).checked, 0);
  state.checked = {{1, 3}, {2, 1}};
  EXPECT_EQ(liveChecks(state).count, 2);
  EXPECT_EQ(liveChecks(state).checked, 1);
  state.lost = {2};
  EXPECT_EQ(liveChecks(state).count, 1);
  EXPECT_EQ(liveChecks(state).first, 1);
  EXPECT_EQ(liveChecks(state).checked, 3);
  state.lost = {1, 2};
  EXPECT_EQ(liveChecks(state).count, 0);
  EXPECT_EQ(liveChecks(state).checked, 0);
}

TEST(CarryPace, WordsNameWhatIsMeasuredAndCountTheChecks) {
  RunState state = carryOnTwo();
  state.checked = {{1, 3}, {2, 2}};
  state.progress = checkedProgress(fourCopied(), liveChecks(state).checked, Date{1004});
  EXPECT_EQ(speedText(*state.progress), "5 MB/s checked \u00b7 4s left");
  EXPECT_EQ(carryStatus(state), "5 MB/s checked \u00b7 4s left");
  EXPECT_EQ(progressText(state)->line,
            "2 of 4 checked on both copies, all matching. About 4s left.");
}
