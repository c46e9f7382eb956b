#pragma once
// The rules of a tile's mouse layer, without Qt: presses counted into clicks within the
// double-click interval and distance, a click reported on release with the modifiers held at its
// press, a double-click on the second press, a drag once the pointer has gone far enough from the
// press, and hover only while the window is active. The item feeds it events and acts on what it
// answers.

#include <cstdint>
#include <optional>

namespace vessik::app {

class ClipMouseMachine {
 public:
  struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
  };

  /// The platform's limits; the item reads them from the style hints.
  struct Limits {
    double doubleClickMs = 400;      // most time between two presses of one click run
    double doubleClickDistance = 5;  // most distance between them, in window points
    double dragDistance = 4;         // a press moved this far (Euclidean) starts a drag
  };

  struct Output {
    enum class Kind { click, doubleClick, hover, drag };
    Kind kind = Kind::click;
    std::uint32_t modifiers = 0;  // click: the press's modifiers
    bool inside = false;          // hover: entered (true) or left (false)
    Point anchor;                 // drag: where the press was, in window points
    bool operator==(const Output&) const = default;
  };

  ClipMouseMachine() = default;
  explicit ClipMouseMachine(Limits limits) : limits_(limits) {}

  /// A press at at (window points) with modifiers, at timeMs on any steady clock. The second
  /// press of a run answers a double-click; the first, third and later keep the press pending.
  std::optional<Output> press(Point at, std::uint32_t modifiers, double timeMs);
  /// Answers the pending press's click, if any (none after a double-click's press or a drag).
  std::optional<Output> release();
  /// With a pending press and the pointer gone dragDistance or more: a drag (the pending press is
  /// dropped first, so no click follows, even when the drag carries nothing).
  std::optional<Output> move(Point at);
  /// The pointer entered or left the layer; hover is answered only while the window is active.
  std::optional<Output> enter();
  std::optional<Output> leave();
  /// The window became active or inactive: the pointer inside starts or ends hover.
  std::optional<Output> setActive(bool active);
  /// A press ended by the platform (a grab taken away): forgets the pending press.
  void cancel() { down_.reset(); }

  /// The number of the last press in its run (1, 2, 3 …).
  int clickCount() const { return count_; }
  bool hovering() const { return hovering_; }
  bool pending() const { return down_.has_value(); }

 private:
  struct Down {
    Point at;
    std::uint32_t modifiers = 0;
  };
  Limits limits_;
  std::optional<Down> down_;
  std::optional<Point> lastPress_;
  double lastPressMs_ = 0;
  int count_ = 0;
  bool active_ = true;
  bool inside_ = false;
  bool hovering_ = false;
};

}  // namespace vessik::app
