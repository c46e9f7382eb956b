/*
 * Wraps items greedily into rows; measuring and placing both call flowRows, so they agree on the
 * breaks when given the same width.
 */
#include "flow.hpp"

#include <algorithm>
#include <limits>

namespace vessik::app {

std::vector<FlowRow> flowRows(const std::vector<FlowSize>& items, double spacing, double maxWidth) {
  std::vector<FlowRow> rows(1);
  for (std::size_t p = 0; p < items.size(); ++p) {
    const FlowSize& item = items[p];
    // With spacing 8 and maxWidth 100, items 40 wide fill a row to 88; a third would reach 136 and
    // starts a new row.
    if (!rows.back().items.empty() && rows.back().width + spacing + item.width > maxWidth) {
      rows.emplace_back();
    }
    FlowRow& row = rows.back();
    row.width += row.items.empty() ? item.width : spacing + item.width;
    row.items.push_back(static_cast<int>(p));
    row.height = std::max(row.height, item.height);
  }
  return rows;
}

FlowSize flowSizeThatFits(const std::vector<FlowSize>& items, double spacing,
                          std::optional<double> proposedWidth) {
  // Without a proposal the limit is infinite, so everything stays in one row.
  const double limit = proposedWidth.value_or(std::numeric_limits<double>::infinity());
  const auto rows = flowRows(items, spacing, limit);
  FlowSize size;
  double widest = 0;
  for (const auto& row : rows) {
    size.height += row.height;
    widest = std::max(widest, row.width);
  }
  // The subtraction cannot wrap round, since flowRows returns at least one row, even for no items.
  size.height += spacing * static_cast<double>(rows.size() - 1);
  size.width = proposedWidth.value_or(widest);
  return size;
}

std::vector<FlowPoint> flowPlace(const std::vector<FlowSize>& items, double spacing, bool leading,
                                 double minX, double minY, double width) {
  std::vector<FlowPoint> points(items.size());
  double y = minY;
  for (const auto& row : flowRows(items, spacing, width)) {
    // A row wider than the bounds, when centred, starts left of minX and overhangs both sides
    // equally.
    double x = leading ? minX : minX + width / 2 - row.width / 2;
    for (int p : row.items) {
      points[static_cast<std::size_t>(p)] = {x, y};
      x += items[static_cast<std::size_t>(p)].width + spacing;
    }
    y += row.height + spacing;
  }
  return points;
}

}  // namespace vessik::app
