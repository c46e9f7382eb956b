/*
 * Samples named motions at chosen seconds and compares single fields with known values. Both tests
 * go through valueOf, which looks a timeline up by name, asks it for its values at a time and
 * picks one field out of them. The first test walks a table of keyframes; the second looks past
 * the end, at repeats and at an unknown name.
 */
#include "look/motion_timeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace vessik::app {
namespace {

// A field the motion lacks is reported here and answered with NAN, which also fails the caller's
// near or equal check, so a misspelt field can't pass as a value.
double valueOf(const char* motion, const char* field, double seconds) {
  const Timeline* timeline = motionTimeline(motion);
  EXPECT_NE(timeline, nullptr);
  for (const auto& [name, value] : timeline->valuesAt(seconds)) {
    if (name == field) return value;
  }
  ADD_FAILURE() << motion << " has no " << field;
  return NAN;
}

struct Point {
  const char* motion;
  const char* field;
  double seconds;
  double value;
};

TEST(MotionTimeline, HitsEveryKeyframeAtItsTime) {
  // The last row stops 1e-9 short of 2.6, the end of a snooze round, to read the end value 18 and
  // not the next round's start.
  const Point points[] = {
      {"jump", "y", 0, 0},
      {"jump", "y", 0.225, -30},
      {"jump", "y", 0.495, 0},
      {"jump", "y", 0.63, -6},
      {"jump", "y", 0.9, 0},
      {"jump", "angle", 0.225, -4},
      {"jump", "angle", 0.495, 0},
      {"jump", "angle", 0.7, 0},
      {"jump", "scaleY", 0.495, 0.95},
      {"jump", "scaleY", 0.63, 1},
      {"tip", "angle", 0.35, -14},
      {"tip", "angle", 0.65, -14},
      {"tip", "y", 0.35, -6},
      {"tip", "x", 1.0, 0},
      {"pop", "scale", 0, 0.92},
      {"pop", "y", 0, 6},
      {"pop", "opacity", 0, 0.4},
      {"pop", "opacity", 0.35, 1},
      {"pop", "scale", 0.35, 1},
      {"pop", "y", 0.35, 0},
      {"walk", "value", 0.25, 1},
      {"walk", "value", 0.5, 0},
      {"walk", "value", 0.75, 1},
      {"breathe", "value", 1.6, 2},
      {"breathe", "value", 3.2, 0},
      {"ring", "angle", 0.135, 20},
      {"ring", "angle", 0.315, -16},
      {"ring", "angle", 0.9, 0},
      {"ding", "opacity", 0.32, 1},
      {"ding", "opacity", 1.28, 1},
      {"ding", "opacity", 1.6, 0},
      {"ding", "y", 0, 6},
      {"ding", "y", 1.6, -20},
      {"snooze", "opacity", 0, 0},
      {"snooze", "opacity", 0.78, 1},
      {"snooze", "scale", 0, 0.8},
      {"snooze", "x", 2.6 - 1e-9, 18},
  };
  for (const Point& p : points) {
    EXPECT_NEAR(valueOf(p.motion, p.field, p.seconds), p.value, 1e-6)
        << p.motion << "." << p.field << " at " << p.seconds;
  }
}

TEST(MotionTimeline, OneShotsRestAtTheirEndAndLoopsRepeat) {
  EXPECT_EQ(valueOf("jump", "y", 5), 0);
  EXPECT_EQ(valueOf("jump", "scaleY", 5), 1);
  EXPECT_EQ(valueOf("ding", "opacity", 5), 0);
  // The two times must lie whole rounds apart: 10 s for walk, and 5.2 s for snooze, which is two
  // rounds of 2.6.
  EXPECT_NEAR(valueOf("walk", "value", 0.1), valueOf("walk", "value", 10.1), 1e-9);
  EXPECT_NEAR(valueOf("snooze", "y", 1.0), valueOf("snooze", "y", 6.2), 1e-9);
  // Between keyframes the motion moves.
  EXPECT_LT(valueOf("jump", "y", 0.1), 0);
  EXPECT_GT(valueOf("pop", "scale", 0.1), 0.92);
  EXPECT_EQ(motionTimeline("nope"), nullptr);
}

}  // namespace
}  // namespace vessik::app
