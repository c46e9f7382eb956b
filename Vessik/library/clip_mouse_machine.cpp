/*
 * Turns raw pointer events into clicks, double clicks, drags and hover changes, with at most one
 * output for each call. press, release and move share down_, the press still waiting to become a
 * click or a drag. enter, leave and setActive share the hover flags and do not touch the press.
 * Time comes in with press, so no clock is read.
 */
#include "Vessik/library/clip_mouse_machine.hpp"

#include <cmath>

namespace vessik::app {

namespace {

double distance(ClipMouseMachine::Point a, ClipMouseMachine::Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

ClipMouseMachine::Output output(ClipMouseMachine::Output::Kind kind) {
  ClipMouseMachine::Output out;
  out.kind = kind;
  return out;
}

ClipMouseMachine::Output hover(bool inside) {
  auto out = output(ClipMouseMachine::Output::Kind::hover);
  out.inside = inside;
  return out;
}

}  // namespace

std::optional<ClipMouseMachine::Output> ClipMouseMachine::press(Point at, std::uint32_t modifiers,
                                                                double timeMs) {
  // Compared with the previous press, not the first of the run. With a doubleClickMs of 400,
  // presses at 0, 300 and 600 on one spot count 1, 2, 3: the second is the double click, the third
  // an ordinary press again.
  const bool sameRun = lastPress_ && timeMs - lastPressMs_ <= limits_.doubleClickMs &&
                       distance(at, *lastPress_) <= limits_.doubleClickDistance;
  count_ = sameRun ? count_ + 1 : 1;
  lastPress_ = at;
  lastPressMs_ = timeMs;
  if (count_ == 2) {
    // With down_ empty, the release that follows a double click gives no extra click.
    down_.reset();
    return output(Output::Kind::doubleClick);
  }
  down_ = Down{at, modifiers};
  return std::nullopt;
}

std::optional<ClipMouseMachine::Output> ClipMouseMachine::release() {
  if (!down_) return std::nullopt;
  Output click = output(Output::Kind::click);
  // The modifiers are those held at the press, even if the keys were let go before the release.
  click.modifiers = down_->modifiers;
  down_.reset();
  return click;
}

std::optional<ClipMouseMachine::Output> ClipMouseMachine::move(Point at) {
  // Measured from the press point, and reaching dragDistance exactly is enough. Clearing down_
  // below means one drag per press.
  if (!down_ || distance(at, down_->at) < limits_.dragDistance) return std::nullopt;
  const Point anchor = down_->at;
  down_.reset();
  // A drag ends the click run: the next press is a first click again.
  lastPress_.reset();
  Output drag = output(Output::Kind::drag);
  drag.anchor = anchor;
  return drag;
}

std::optional<ClipMouseMachine::Output> ClipMouseMachine::enter() {
  // Noted even while inactive, so that setActive can report the hover later without a new enter.
  inside_ = true;
  if (!active_ || hovering_) return std::nullopt;
  hovering_ = true;
  return hover(true);
}

std::optional<ClipMouseMachine::Output> ClipMouseMachine::leave() {
  inside_ = false;
  if (!hovering_) return std::nullopt;
  hovering_ = false;
  return hover(false);
}

// hovering_ holds what was last reported, so true and false alternate and a repeated call gives
// nothing.
std::optional<ClipMouseMachine::Output> ClipMouseMachine::setActive(bool active) {
  active_ = active;
  if (active && inside_ && !hovering_) {
    hovering_ = true;
    return hover(true);
  }
  if (!active && hovering_) {
    hovering_ = false;
    return hover(false);
  }
  return std::nullopt;
}

}  // namespace vessik::app
