/*
 * Paints the mascot clipped to a circle as wide as the item's shorter side; a look equal to the
 * current one neither signals nor repaints.
 */
#include "notch_figure.hpp"

#include <QPainter>
#include <QPainterPath>

#include "look/figure_painter.hpp"

namespace vessik::app {

NotchFigure::NotchFigure(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitSize(26, 26);
}

void NotchFigure::setLook(const VessikLook& look) {
  if (look == look_) return;
  look_ = look;
  Q_EMIT lookChanged();
  update();
}

void NotchFigure::paint(QPainter* painter) {
  constexpr double figureWidth = 39;
  const double side = std::min(width(), height());
  QPainterPath circle;
  circle.addEllipse(QRectF(0, 0, side, side));
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setClipPath(circle);
  // At 26 wide the offset is (26 - 39) / 2 = -6.5, so the circle cuts 6.5 from each side.
  painter->translate((side - figureWidth) / 2, 0);
  paintFigure(*painter, look_, FigurePose{}, figureWidth);
}

}  // namespace vessik::app
