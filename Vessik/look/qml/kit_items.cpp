/*
 * Lays out, paints and shades the kit's basic QML items. The flow never places children straight
 * away: whatever affects its layout calls polish(), and Qt Quick runs updatePolish() once before
 * the next frame, however many changes came in between. The drawn items route their property
 * changes through one changed() signal, whose handler, connected in the constructor, asks for the
 * redraw. RoundedBox and SoftShadow paint nothing themselves but describe their look as pieces for
 * their base class.
 */
#include "kit_items.hpp"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

#include "look/continuous_corners.hpp"
#include "look/flow.hpp"
#include "look/soft_shadow.hpp"
#include "look/symbols.hpp"
#include "picture_node.hpp"

namespace vessik::app {
namespace {

// Stores the value and answers whether it differed, so setters signal only real changes. NaN
// equals nothing, itself included, so setting it counts as a change each time.
template <typename T>
bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Sizes come out in the order of the children, which updatePolish() relies on to match them by
// index.
std::vector<FlowSize> idealSizes(const QList<QQuickItem*>& children) {
  std::vector<FlowSize> sizes;
  sizes.reserve(static_cast<std::size_t>(children.size()));
  for (QQuickItem* child : children) {
    sizes.push_back({child->implicitWidth(), child->implicitHeight()});
  }
  return sizes;
}

}  // namespace

CenteredFlow::CenteredFlow(QQuickItem* parent) : QQuickItem(parent) {}

void CenteredFlow::setSpacing(double spacing) {
  if (!assign(spacing_, spacing)) return;
  Q_EMIT spacingChanged();
  polish();
}

void CenteredFlow::setLeading(bool leading) {
  if (!assign(leading_, leading)) return;
  Q_EMIT leadingChanged();
  polish();
}

// Nothing disconnects a child that leaves, so one that is taken out and put back passes here
// again; UniqueConnection keeps its signals from being connected twice.
void CenteredFlow::watch(QQuickItem* child) {
  connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish,
          Qt::UniqueConnection);
  connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish,
          Qt::UniqueConnection);
  connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void CenteredFlow::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemChildAddedChange) watch(data.item);
  if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
  QQuickItem::itemChange(change, data);
}

void CenteredFlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // Only the width decides where rows break. The height often changes because updatePolish() set
  // the implicit height, and reacting to that would ask for another layout for nothing.
  if (newGeometry.width() != oldGeometry.width()) polish();
}

void CenteredFlow::updatePolish() {
  QList<QQuickItem*> children;
  for (QQuickItem* child : childItems()) {
    // A Repeater is a child item too, but it only makes the others; it takes no place.
    if (child->isVisible() && !child->inherits("QQuickRepeater")) children.append(child);
  }
  const auto sizes = idealSizes(children);
  const FlowSize ideal = flowSizeThatFits(sizes, spacing_, std::nullopt);
  // Set before width() is read below: an item given no width of its own takes its implicit width,
  // so the rows are then placed in the ideal width.
  setImplicitWidth(ideal.width);
  const std::optional<double> proposed =
      widthValid() ? std::optional<double>(width()) : std::nullopt;
  // With no width given nothing is proposed, and the height is that of the single row.
  setImplicitHeight(flowSizeThatFits(sizes, spacing_, proposed).height);
  const auto points = flowPlace(sizes, spacing_, leading_, 0, 0, width());
  for (qsizetype i = 0; i < children.size(); ++i) {
    const auto index = static_cast<std::size_t>(i);
    children[i]->setPosition({points[index].x, points[index].y});
    // Children are sized to their implicit size, so a size set on a child from outside lasts only
    // until the next layout.
    children[i]->setSize({sizes[index].width, sizes[index].height});
  }
}

SymbolItem::SymbolItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitSize(symbolBoxSide(size_), symbolBoxSide(size_));
  connect(this, &SymbolItem::changed, this, [this] { update(); });
}

void SymbolItem::setName(const QString& name) {
  if (assign(name_, name)) Q_EMIT changed();
}
void SymbolItem::setSize(double size) {
  if (!assign(size_, size)) return;
  // A size that is zero, negative or not finite gives an empty implicit box instead of reaching
  // symbolBoxSide(). The size itself is still stored as given.
  const double side = std::isfinite(size) && size > 0 ? symbolBoxSide(size) : 0;
  setImplicitSize(side, side);
  Q_EMIT changed();
}
void SymbolItem::setWeight(int weight) {
  if (assign(weight_, weight)) Q_EMIT changed();
}
void SymbolItem::setColor(const QColor& color) {
  if (assign(color_, color)) Q_EMIT changed();
}

void SymbolItem::paint(QPainter* painter) {
  // No name is the initial state, not an error: the item stays blank until one is set.
  if (name_.isEmpty()) return;
  drawSymbol(*painter, name_, boundingRect(), size_, static_cast<QFont::Weight>(weight_), color_);
}

RoundedBox::RoundedBox(QQuickItem* parent) : PiecesItem(parent) {
  connect(this, &RoundedBox::changed, this, &RoundedBox::redraw);
}
void RoundedBox::setColor(const QColor& c) {
  if (assign(color_, c)) Q_EMIT changed();
}
void RoundedBox::setRadius(double r) {
  if (assign(radius_, r)) Q_EMIT changed();
}
void RoundedBox::setBorderColor(const QColor& c) {
  if (assign(borderColor_, c)) Q_EMIT changed();
}
void RoundedBox::setBorderWidth(double w) {
  if (assign(borderWidth_, w)) Q_EMIT changed();
}

void RoundedBox::setDashOn(double v) {
  if (assign(dashOn_, v)) Q_EMIT changed();
}
void RoundedBox::setDashOff(double v) {
  if (assign(dashOff_, v)) Q_EMIT changed();
}

// Gathers the fields in the order RoundedBoxLook declares its members; the two must be kept in
// step.
RoundedBoxLook RoundedBox::look() const {
  return {color_, radius_, borderColor_, borderWidth_, dashOn_, dashOff_};
}

std::vector<PicturePiece> RoundedBox::pieces(double pixelRatio) const {
  return roundedBoxPieces(size(), pixelRatio, look());
}

// Sizes as a painted item takes them: whole points, the picture at the window's pixel ratio.
bool RoundedBox::hasArea() const { return std::lround(width()) > 0 && std::lround(height()) > 0; }

SoftShadow::SoftShadow(QQuickItem* parent) : PiecesItem(parent) {
  connect(this, &SoftShadow::changed, this, &SoftShadow::redraw);
}
void SoftShadow::setShadowOpacity(double v) {
  if (assign(look_.opacity, v)) Q_EMIT changed();
}
void SoftShadow::setBlur(double v) {
  if (assign(look_.blur, v)) Q_EMIT changed();
}
void SoftShadow::setOffsetY(double v) {
  if (assign(look_.offsetY, v)) Q_EMIT changed();
}
void SoftShadow::setCornerRadius(double v) {
  if (assign(look_.cornerRadius, v)) Q_EMIT changed();
}

// Worked out from the look at each call, not stored. It shares changed() with the other
// properties, so a binding on it is evaluated again when any of them moves.
double SoftShadow::margin() const { return softShadowMargin(look_); }

std::vector<PicturePiece> SoftShadow::pieces(double pixelRatio) const {
  return softShadowPieces(size(), pixelRatio, look_, antialiasing());
}

}  // namespace vessik::app
