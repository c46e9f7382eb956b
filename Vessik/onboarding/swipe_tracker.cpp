/*
 * Adds up a gesture's sideways travel across feed calls until one step fires.
 */
#include "Vessik/onboarding/swipe_tracker.hpp"

#include <cmath>

namespace vessik::app {

int SwipeTracker::feed(const ScrollSample& event) {
  if (!event.precise || event.momentum) return 0;
  if (event.phase == ScrollPhase::began) {
    travel_ = 0;
    fired_ = false;
  }
  travel_ += event.inverted ? event.dx : -event.dx;
  int step = 0;
  if (!fired_ && std::abs(travel_) > threshold && std::abs(event.dx) > std::abs(event.dy)) {
    fired_ = true;
    // With inverted false, dx of 25 and then 20 makes travel_ -45, so the second event returns 1.
    step = travel_ < 0 ? 1 : -1;
  }
  if (event.phase == ScrollPhase::ended || event.phase == ScrollPhase::cancelled) {
    travel_ = 0;
    fired_ = false;
  }
  return step;
}

}  // namespace vessik::app
