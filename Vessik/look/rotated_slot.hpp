#pragma once
// Room for a child drawn rotated: the size a slot reserves so the tilted box never overlaps its
// neighbours, and the size its child is given. No Qt.

#include <functional>
#include <optional>

namespace vessik::app {

struct SlotSize {
  double width = 0;
  double height = 0;
  bool operator==(const SlotSize&) const = default;
};

// The child's size for a proposed width (nothing: its ideal size).
using MeasureChild = std::function<SlotSize(std::optional<double> proposedWidth)>;

// The size the child is given inside a slot `width` wide (nothing or not finite: ideal size):
// its ideal size when the rotated box fits, else up to six narrowing proposals (never below 40).
SlotSize rotatedSlotChildSize(const MeasureChild& measure, std::optional<double> width,
                              double degrees);

// The slot's own size: the bounding box of the child's size rotated by `degrees`.
SlotSize rotatedSlotSize(const MeasureChild& measure, std::optional<double> width, double degrees);

}  // namespace vessik::app
