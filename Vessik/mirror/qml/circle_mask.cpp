/*
 * Paints one path, a rectangle with a centred circle in it, in a single colour, and repaints when
 * that colour changes.
 */
#include "circle_mask.hpp"

#include <QPainter>
#include <QPainterPath>

namespace vessik::app {

CircleMask::CircleMask(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CircleMask::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Q_EMIT colorChanged();
  update();
}

void CircleMask::paint(QPainter* painter) {
  const QRectF box = boundingRect();
  const double side = std::min(box.width(), box.height());
  QPainterPath outside;
  outside.addRect(box);
  outside.addEllipse(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
  // Odd-even filling counts the inside of the circle as enclosed twice, so it stays clear
  // whichever way the two outlines run.
  outside.setFillRule(Qt::OddEvenFill);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(outside, color_);
}

}  // namespace vessik::app
