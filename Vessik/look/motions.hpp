#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace vessik::app {

// A shared animation as data: a timing curve over a duration, or a spring.
struct Motion {
  enum class Kind { curve, spring };
  std::string_view name;
  Kind kind = Kind::curve;
  double duration = 0;                    // seconds, curves only
  std::array<double, 4> controlPoints{};  // cubic timing curve (x1, y1, x2, y2)
  double response = 0;                    // seconds, springs only
  double dampingFraction = 0;             // springs only
  bool operator==(const Motion&) const = default;
};

// hoverEase, settle, slowEase, springy, stampSpring, instant.
std::span<const Motion> motions();
std::optional<Motion> motionNamed(std::string_view name);

// hubHeadings in radians, in their fixed order.
const std::array<double, 12>& hubHeadings();

// The progress (0…1 in, usually 0…1 out) of a cubic timing curve from (0,0) to (1,1) with the
// two control points, at time fraction t (clamped to 0…1).
double cubicTimingCurve(const std::array<double, 4>& controlPoints, double t);

// A damped spring released from 0 toward 1 at time 0: its position after `seconds`.
// Underdamped for fractions below 1, critically damped at 1 and above.
double springPosition(double response, double dampingFraction, double seconds);

// Where a motion stands `seconds` after it started: 0 before, its curve or spring in between,
// 1 once a curve's duration has passed. `instant` is 1 from time 0.
double motionProgress(const Motion& motion, double seconds);

}  // namespace vessik::app
