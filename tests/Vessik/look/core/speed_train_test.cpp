/*
 * Checks where the train stands for a known progress, for an unknown one that shuttles with the
 * clock, and with motion held still. Each call to trainPlace takes the progress, the seconds, the
 * still flag and the track's width, and its answer depends on those alone.
 */
#include "look/speed_train.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vessik::app {
namespace {

TEST(SpeedTrain, KnownProgress) {
  struct Row {
    double progress;
    double x;
    double fill;
    const char* label;
  };
  // The travel is 258 - 58 = 200. Past the end the train stops at 200 and the fill at 287, not at
  // 1.5 × 258 = 387, while the label keeps the unclamped percentage. 12.5 percent is shown as 13.
  const Row rows[] = {{0, 0, 0, "0 percent"},       {0.5, 100, 129, "50 percent"},
                      {1, 200, 258, "100 percent"}, {0.125, 25, 32.25, "13 percent"},
                      {-0.5, 0, 0, "-50 percent"},  {1.5, 200, 287, "150 percent"}};
  for (const Row& row : rows) {
    const TrainPlace place = trainPlace(row.progress, 0, false, 258);
    EXPECT_EQ(place.travel, 200);
    EXPECT_DOUBLE_EQ(place.x, row.x) << row.progress;
    EXPECT_DOUBLE_EQ(*place.fill, row.fill) << row.progress;
    EXPECT_EQ(place.label, row.label);
    EXPECT_TRUE(place.forward);
    EXPECT_FALSE(place.speedLines);
  }
  // Taking the same 58 from 30 would be negative; the travel is held at 1.
  EXPECT_EQ(trainPlace(0.5, 0, false, 30).travel, 1);
}

TEST(SpeedTrain, ShuttlesWithTheClock) {
  const double T = 200;
  // u = 0, 0.5, 1, 1.5 at 0, 0.375, 0.75 and 1.125 s.
  const TrainPlace a = trainPlace(std::nullopt, 0, false, 258);
  EXPECT_DOUBLE_EQ(a.x, 0);
  EXPECT_TRUE(a.forward);
  EXPECT_TRUE(a.speedLines);
  EXPECT_EQ(a.label, "Working");
  EXPECT_NEAR(trainPlace(std::nullopt, 0.375, false, 258).x, T / 2, 1e-9);
  const TrainPlace c = trainPlace(std::nullopt, 0.75, false, 258);
  EXPECT_NEAR(c.x, T, 1e-9);
  // Past 1 the position folds back: 1.5 becomes 0.5, so the train is at 100 again but heading
  // backward.
  const TrainPlace d = trainPlace(std::nullopt, 1.125, false, 258);
  EXPECT_NEAR(d.x, T / 2, 1e-9);
  EXPECT_FALSE(d.forward);
  EXPECT_FALSE(c.fill);
}

TEST(SpeedTrain, NoProgressKnown) {
  for (const std::optional<double> progress :
       {std::optional<double>(), std::optional<double>(NAN), std::optional<double>(INFINITY),
        std::optional<double>(-INFINITY)}) {
    // NaN and the infinities count as no progress. Held still, the train waits in the middle
    // whatever the seconds say.
    const TrainPlace still = trainPlace(progress, 0.3, true, 258);
    EXPECT_DOUBLE_EQ(still.x, 100);
    EXPECT_TRUE(still.forward);
    EXPECT_FALSE(still.fill);
    EXPECT_FALSE(still.speedLines);
    EXPECT_EQ(still.label, "Working");
    EXPECT_TRUE(trainPlace(progress, 0.3, false, 258).speedLines);
  }
}

}  // namespace
}  // namespace vessik::app
