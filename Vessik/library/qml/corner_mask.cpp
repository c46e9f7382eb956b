/*
 * Paints color_ over the corners: the rounded shape is subtracted from the item's box and the rest
 * filled. The setters emit changed, and the constructor's connection turns that into a repaint.
 */
#include "corner_mask.hpp"

#include <QPainter>
#include <QPainterPath>

#include "look/continuous_corners.hpp"

namespace vessik::app {

CornerMask::CornerMask(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &CornerMask::changed, this, [this] { update(); });
}

void CornerMask::setColor(const QColor& color) {
  // An equal value stops here and costs no repaint.
  if (color == color_) return;
  color_ = color;
  Q_EMIT changed();
}

void CornerMask::setRadius(double radius) {
  if (radius == radius_) return;
  radius_ = radius;
  Q_EMIT changed();
}

void CornerMask::paint(QPainter* painter) {
  const QRectF box(0, 0, width(), height());
  QPainterPath outside;
  outside.addRect(box);
  outside = outside.subtracted(continuousRoundedRect(box, radius_));
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(outside, color_);
}

}  // namespace vessik::app
