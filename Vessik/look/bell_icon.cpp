/*
 * Paints the bell as three filled shapes in design coordinates, letting the painter's scale
 * stretch them to the requested size.
 */
#include "look/bell_icon.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "look/continuous_corners.hpp"

namespace vessik::app {

void paintBellIcon(QPainter& painter, const QSizeF& size, const QColor& dome, const QColor& base) {
  const double w = size.width(), h = size.height();
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(w / 48, h / 42);
  QPainterPath knob;
  knob.setFillRule(Qt::WindingFill);
  knob.addEllipse(QRectF(21, 3, 6, 6));
  painter.fillPath(knob, dome);
  // Half a circle of radius 18 around (24, 34), over the top.
  QPainterPath bell;
  bell.setFillRule(Qt::WindingFill);
  bell.moveTo(6, 34);
  // Qt counts angles anticlockwise from three o'clock, so this starts at the left end (6, 34),
  // where moveTo already stands, and sweeps clockwise over the top to (42, 34). Closing the path
  // gives the flat bottom that rests on the base plate.
  bell.arcTo(QRectF(6, 16, 36, 36), 180, -180);
  bell.closeSubpath();
  painter.fillPath(bell, dome);
  painter.fillPath(continuousRoundedRect(QRectF(2, 34, 44, 6), 2), base);
  painter.restore();
}

}  // namespace vessik::app
