/*
 * Finds a child size whose rotated bounding box fits a given width, and the room that box takes.
 * The slot's size is computed from the child size found, so both functions agree when given the
 * same arguments.
 */
#include "rotated_slot.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vessik::app {
namespace {

double rotatedWidth(const SlotSize& size, double theta) {
  return size.width * std::cos(theta) + size.height * std::sin(theta);
}

}  // namespace

SlotSize rotatedSlotChildSize(const MeasureChild& measure, std::optional<double> width,
                              double degrees) {
  // Tilting left or right takes the same room.
  const double theta = std::abs(degrees) * std::numbers::pi / 180;
  const SlotSize ideal = measure(std::nullopt);
  if (!width || !std::isfinite(*width)) return ideal;
  const double W = *width;
  if (rotatedWidth(ideal, theta) <= W + 0.5) return ideal;
  double p = std::max(W, 40.0);
  SlotSize size;
  for (int proposal = 1; proposal <= 6; ++proposal) {
    size = measure(p);
    const double r = rotatedWidth(size, theta);
    if (r <= W + 0.5) return size;
    // Shrinks the proposal by the overshoot: with W 100 and r 125, 100 becomes 80. It stops at 40,
    // and after six tries the last size stands even if too wide.
    p = r <= 1 ? std::max(p * W, 40.0) : std::max(p * W / r, 40.0);
  }
  return size;
}

SlotSize rotatedSlotSize(const MeasureChild& measure, std::optional<double> width, double degrees) {
  const double theta = std::abs(degrees) * std::numbers::pi / 180;
  const SlotSize child = rotatedSlotChildSize(measure, width, degrees);
  return {child.width * std::cos(theta) + child.height * std::sin(theta),
          child.width * std::sin(theta) + child.height * std::cos(theta)};
}

}  // namespace vessik::app
