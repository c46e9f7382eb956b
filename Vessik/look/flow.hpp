#pragma once

#include <optional>
#include <vector>

namespace vessik::app {

struct FlowSize {
  double width = 0;
  double height = 0;
  bool operator==(const FlowSize&) const = default;
};

// One wrapped row: positions of its items, their width with spacing between, the tallest height.
struct FlowRow {
  std::vector<int> items;
  double width = 0;
  double height = 0;
  bool operator==(const FlowRow&) const = default;
};

struct FlowPoint {
  double x = 0;
  double y = 0;
  bool operator==(const FlowPoint&) const = default;
};

// Wraps items (ideal sizes, in order) into rows no wider than maxWidth; an empty row always
// takes its first item, and an item that exactly reaches maxWidth still fits. Never empty.
std::vector<FlowRow> flowRows(const std::vector<FlowSize>& items, double spacing, double maxWidth);

// The size the flow needs: the proposed width when given (unchanged), else its widest row; the
// rows' heights with spacing between.
FlowSize flowSizeThatFits(const std::vector<FlowSize>& items, double spacing,
                          std::optional<double> proposedWidth);

// Top-leading corners of every item within bounds starting at (minX, minY) and `width` wide:
// rows start at the leading edge, or centred on the bounds' middle.
std::vector<FlowPoint> flowPlace(const std::vector<FlowSize>& items, double spacing, bool leading,
                                 double minX, double minY, double width);

}  // namespace vessik::app
