/*
 * Turns a named motion and an elapsed time into a progress value. The motions are rows of a
 * constant table; a row is either a timing curve or a spring, and motionProgress picks the
 * matching solver from its kind. Nothing here keeps state between calls, so a caller can ask for
 * times in whatever order it likes.
 */
#include "motions.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vessik::app {
namespace {

// Curve rows leave the last two numbers at 0, and spring rows leave the duration and control
// points empty.
constexpr std::array<Motion, 6> kMotions = {{
    {"hoverEase", Motion::Kind::curve, 0.2, {0.0, 0.0, 0.58, 1.0}, 0, 0},  // ease-out
    {"settle", Motion::Kind::curve, 0.45, {0.2, 1.0, 0.3, 1.0}, 0, 0},
    {"slowEase", Motion::Kind::curve, 1.0, {0.45, 0.0, 0.3, 1.0}, 0, 0},
    {"springy", Motion::Kind::spring, 0, {}, 0.45, 0.55},
    {"stampSpring", Motion::Kind::spring, 0, {}, 0.5, 0.6},
    {"instant", Motion::Kind::curve, 0.0, {0.0, 0.0, 1.0, 1.0}, 0, 0},
}};

double bezier1d(double p1, double p2, double s) {
  const double u = 1 - s;
  return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double bezier1dSlope(double p1, double p2, double s) {
  const double u = 1 - s;
  return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

}  // namespace

std::span<const Motion> motions() { return kMotions; }

std::optional<Motion> motionNamed(std::string_view name) {
  for (const auto& m : kMotions) {
    if (m.name == name) return m;
  }
  return std::nullopt;
}

// The headings come in opposite pairs, 180 degrees apart: -67 is followed by 113, 23 by -157. Keep
// that pairing when editing the list.
const std::array<double, 12>& hubHeadings() {
  static const std::array<double, 12> radians = [] {
    constexpr std::array<double, 12> degrees = {-90, 90,   0,   180, -45, 135,
                                                45,  -135, -67, 113, 23,  -157};
    std::array<double, 12> r{};
    for (std::size_t i = 0; i < degrees.size(); ++i) r[i] = degrees[i] * std::numbers::pi / 180;
    return r;
  }();
  return radians;
}

double cubicTimingCurve(const std::array<double, 4>& cp, double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // Solve x(s) = t for s with Newton steps, falling back to bisection.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double x = bezier1d(cp[0], cp[2], s) - t;
    const double slope = bezier1dSlope(cp[0], cp[2], s);
    if (std::abs(x) < 1e-9) return bezier1d(cp[1], cp[3], s);
    // A nearly flat slope would throw the Newton step far away, so bisection takes over.
    if (std::abs(slope) < 1e-9) break;
    s = std::clamp(s - x / slope, 0.0, 1.0);
  }
  // Halving the bracket relies on x rising with s, which holds while both control x values lie in
  // 0…1.
  double lo = 0, hi = 1;
  s = t;
  for (int i = 0; i < 60; ++i) {
    const double x = bezier1d(cp[0], cp[2], s);
    if (std::abs(x - t) < 1e-12) break;
    (x < t ? lo : hi) = s;
    s = (lo + hi) / 2;
  }
  return bezier1d(cp[1], cp[3], s);
}

// Below a damping of 1 the result overshoots: springy (0.45, 0.55) peaks near 1.13 after about
// 0.27 s.
double springPosition(double response, double dampingFraction, double seconds) {
  if (!(seconds > 0)) return 0;
  if (!(response > 0)) return 1;
  const double omega = 2 * std::numbers::pi / response;
  const double zeta = std::max(0.0, dampingFraction);
  if (zeta < 1) {
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    return 1 - decay * (std::cos(wd * seconds) + zeta * omega / wd * std::sin(wd * seconds));
  }
  // Has its own formula because wd would be 0 at a damping of 1 and the division above would break
  // down.
  return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
}

double motionProgress(const Motion& motion, double seconds) {
  if (motion.kind == Motion::Kind::spring) {
    return springPosition(motion.response, motion.dampingFraction, seconds);
  }
  // Handled before the division below; a curve without duration is a step at time 0.
  if (!(motion.duration > 0)) return seconds >= 0 ? 1 : 0;
  if (!(seconds > 0)) return 0;
  return cubicTimingCurve(motion.controlPoints, seconds / motion.duration);
}

}  // namespace vessik::app
