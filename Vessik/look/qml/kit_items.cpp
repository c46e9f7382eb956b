#include "kit_items.hpp"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <cmath>

#include "look/continuous_corners.hpp"
#include "look/flow.hpp"
#include "look/soft_shadow.hpp"
#include "look/symbols.hpp"

namespace vessik::app {
namespace {

template <typename T>
bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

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
  emit spacingChanged();
  polish();
}

void CenteredFlow::setLeading(bool leading) {
  if (!assign(leading_, leading)) return;
  emit leadingChanged();
  polish();
}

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
  setImplicitWidth(ideal.width);
  const std::optional<double> proposed =
      widthValid() ? std::optional<double>(width()) : std::nullopt;
  setImplicitHeight(flowSizeThatFits(sizes, spacing_, proposed).height);
  const auto points = flowPlace(sizes, spacing_, leading_, 0, 0, width());
  for (qsizetype i = 0; i < children.size(); ++i) {
    const auto index = static_cast<std::size_t>(i);
    children[i]->setPosition({points[index].x, points[index].y});
    children[i]->setSize({sizes[index].width, sizes[index].height});
  }
}

SymbolItem::SymbolItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitSize(symbolBoxSide(size_), symbolBoxSide(size_));
  connect(this, &SymbolItem::changed, this, [this] { update(); });
}

void SymbolItem::setName(const QString& name) {
  if (assign(name_, name)) emit changed();
}
void SymbolItem::setSize(double size) {
  if (!assign(size_, size)) return;
  const double side = std::isfinite(size) && size > 0 ? symbolBoxSide(size) : 0;
  setImplicitSize(side, side);
  emit changed();
}
void SymbolItem::setWeight(int weight) {
  if (assign(weight_, weight)) emit changed();
}
void SymbolItem::setColor(const QColor& color) {
  if (assign(color_, color)) emit changed();
}

void SymbolItem::paint(QPainter* painter) {
  if (name_.isEmpty()) return;
  drawSymbol(*painter, name_, boundingRect(), size_, static_cast<QFont::Weight>(weight_), color_);
}

RoundedBox::RoundedBox(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  connect(this, &RoundedBox::changed, this, [this] { update(); });
}
void RoundedBox::setColor(const QColor& c) {
  if (assign(color_, c)) emit changed();
}
void RoundedBox::setRadius(double r) {
  if (assign(radius_, r)) emit changed();
}
void RoundedBox::setBorderColor(const QColor& c) {
  if (assign(borderColor_, c)) emit changed();
}
void RoundedBox::setBorderWidth(double w) {
  if (assign(borderWidth_, w)) emit changed();
}

void RoundedBox::setDashOn(double v) {
  if (assign(dashOn_, v)) emit changed();
}
void RoundedBox::setDashOff(double v) {
  if (assign(dashOff_, v)) emit changed();
}

RoundedBoxLook RoundedBox::look() const {
  return {color_, radius_, borderColor_, borderWidth_, dashOn_, dashOff_};
}

void RoundedBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}

void RoundedBox::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemDevicePixelRatioHasChanged) update();
  QQuickItem::itemChange(change, data);
}

QSGNode* RoundedBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QQuickWindow* const win = window();
  // Sizes as a painted item takes them: whole points, the picture at the window's pixel ratio.
  if (!win || std::lround(width()) <= 0 || std::lround(height()) <= 0) {
    delete old;
    drawn_.reset();
    return nullptr;
  }
  const Drawn now{size(), win->effectiveDevicePixelRatio(), look(), smooth()};
  if (old && drawn_ == now) return old;
  delete old;
  drawn_ = now;
  auto* root = new QSGNode;
  for (RoundedBoxPiece& piece : roundedBoxPieces(now.size, now.pixelRatio, now.look)) {
    const QRectF target(piece.target.x() / now.pixelRatio, piece.target.y() / now.pixelRatio,
                        piece.target.width() / now.pixelRatio,
                        piece.target.height() / now.pixelRatio);
    // The middle of a large box is one pixel repeated: a plain rectangle when it is opaque.
    if (piece.image.size() == QSize(1, 1) && qAlpha(piece.image.pixel(0, 0)) == 255) {
      QSGRectangleNode* fill = win->createRectangleNode();
      fill->setRect(target);
      fill->setColor(QColor::fromRgb(piece.image.pixel(0, 0)));
      root->appendChildNode(fill);
      continue;
    }
    const bool repeated = piece.image.size() != piece.target.size();
    QSGImageNode* image = win->createImageNode();
    image->setTexture(win->createTextureFromImage(piece.image));
    image->setOwnsTexture(true);
    image->setRect(target);
    // A repeated line is the same pixel all along: nearest keeps it exact.
    image->setFiltering(repeated || !now.smooth ? QSGTexture::Nearest : QSGTexture::Linear);
    root->appendChildNode(image);
  }
  return root;
}

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
  connect(this, &SoftShadow::changed, this, [this] { update(); });
}
void SoftShadow::setShadowOpacity(double v) {
  if (assign(opacity_, v)) emit changed();
}
void SoftShadow::setBlur(double v) {
  if (assign(blur_, v)) emit changed();
}
void SoftShadow::setOffsetY(double v) {
  if (assign(offsetY_, v)) emit changed();
}
void SoftShadow::setCornerRadius(double v) {
  if (assign(cornerRadius_, v)) emit changed();
}

double SoftShadow::margin() const {
  const double blur = std::isfinite(blur_) ? std::max(0.0, blur_) : 0;
  const double dy = std::isfinite(offsetY_) ? std::abs(offsetY_) : 0;
  return std::ceil(blur * 2 + dy) + 2;
}

void SoftShadow::paint(QPainter* painter) {
  const double m = margin();
  const QRectF shape = boundingRect().adjusted(m, m, -m, -m);
  if (!shape.isValid()) return;
  paintSoftShadow(*painter, continuousRoundedRect(shape, cornerRadius_), opacity_, blur_, offsetY_);
}

}  // namespace vessik::app
