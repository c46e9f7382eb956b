/*
 * Lays out visible children in wrapping rows during Qt Quick's polish step. Child changes, a new
 * spacing and a new width only call polish(), so several changes before a frame share one layout
 * pass. updatePolish then measures the children, lets flowRows break them into rows, publishes the
 * implicit size and places each child.
 */
#include "flow_row_item.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "look/flow.hpp"

namespace vessik::app {

FlowRowItem::FlowRowItem(QQuickItem* parent) : QQuickItem(parent) {}

void FlowRowItem::setSpacing(double spacing) {
  if (spacing_ == spacing) return;
  spacing_ = spacing;
  Q_EMIT spacingChanged();
  polish();
}

void FlowRowItem::watch(QQuickItem* child) {
  // Removing a child doesn't disconnect it, so the unique connection keeps one that returns from
  // being connected twice.
  connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish,
          Qt::UniqueConnection);
  connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish,
          Qt::UniqueConnection);
  connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowRowItem::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemChildAddedChange) watch(data.item);
  if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
  QQuickItem::itemChange(change, data);
}

void FlowRowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // Height has no say in where rows break, so a change of height alone needs no new pass.
  if (newGeometry.width() != oldGeometry.width()) polish();
}

void FlowRowItem::updatePolish() {
  QList<QQuickItem*> children;
  std::vector<FlowSize> sizes;
  for (QQuickItem* child : childItems()) {
    // A Repeater is a child item too, but it only makes the others; it takes no place.
    if (!child->isVisible() || child->inherits("QQuickRepeater")) continue;
    children.append(child);
    sizes.push_back({child->implicitWidth(), child->implicitHeight()});
  }
  // Only a width set from outside is a proposal; an unset width follows the implicit one.
  const double limit = widthValid() ? width() : std::numeric_limits<double>::infinity();
  const auto rows = flowRows(sizes, spacing_, limit);
  double widest = 0;
  double height = 0;
  for (const FlowRow& row : rows) {
    widest = std::max(widest, row.width);
    height += row.height;
  }
  height += spacing_ * static_cast<double>(rows.size() - 1);
  setImplicitSize(widest, height);
  double y = 0;
  for (const FlowRow& row : rows) {
    double x = 0;
    // Row items are indexes into children and sizes, which are filled together and must stay
    // parallel. Widths of 60 with a spacing of 10 put neighbours at x 0 and 70.
    for (int p : row.items) {
      const auto i = static_cast<std::size_t>(p);
      children[p]->setPosition({x, y});
      children[p]->setSize({sizes[i].width, sizes[i].height});
      x += sizes[i].width + spacing_;
    }
    y += row.height + spacing_;
  }
}

}  // namespace vessik::app
