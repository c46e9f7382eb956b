/*
 * Draws the icon as vectors, so its proportions hold at whatever size is asked for. The QIcon
 * holds an engine that fits a square into the requested rectangle and leaves the drawing to
 * paintAppIcon, which layers disc, ring and head.
 */
#include "look/app_icon.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "look/figure_painter.hpp"
#include "look/palette.hpp"

namespace vessik::app {
namespace {

// The head with its hat, in the figure's 120-wide frame: a square around (60, 45).
constexpr double headCentreX = 60, headCentreY = 45, headSide = 62;

class AppIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    const double side = std::min(rect.width(), rect.height());
    painter->save();
    // Centres the square: a 40 x 20 rectangle gives side 20 and moves the origin 10 to the right.
    painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    paintAppIcon(*painter, side);
    painter->restore();
  }
  QIconEngine* clone() const override { return new AppIconEngine; }
  QString key() const override { return QStringLiteral("VessikAppIcon"); }
};

}  // namespace

void paintAppIcon(QPainter& painter, double side) {
  // Written as a negation so that NaN, for which side > 0 is false, is turned away too.
  if (!(side > 0) || !std::isfinite(side)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double ring = side / 24;
  const QRectF disc(side / 32, side / 32, side - side / 16, side - side / 16);
  QPainterPath round;
  round.addEllipse(disc);
  painter.fillPath(round, fixedColorNamed("cardBody")->toQColor());
  painter.setPen(QPen(fixedColorNamed("brass")->toQColor(), ring));
  painter.setBrush(Qt::NoBrush);
  // Inset by half the pen's width, so the stroke's outer edge meets the disc's edge: at side 96
  // the disc is 90 wide, the ring 4 and the inset 2.
  painter.drawEllipse(disc.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
  // The head takes four fifths of the disc, centred in it.
  const double unit = disc.width() * 0.8 / headSide;
  painter.translate(disc.center().x() - headCentreX * unit, disc.center().y() - headCentreY * unit);
  paintFigureHead(painter, VessikLook(), 120 * unit);
  painter.restore();
}

QIcon appIcon() { return QIcon(new AppIconEngine); }

}  // namespace vessik::app
