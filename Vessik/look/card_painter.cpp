/*
 * Keeps the card's shape as path data in a 200 x 260 box and turns it into a painter path at the
 * size asked for.
 */
#include "card_painter.hpp"

#include <QPainter>

#include "palette.hpp"
#include "path_data.hpp"
#include "path_painter.hpp"

namespace vessik::app {
namespace {

// The cut runs from (150, 0) to (200, 50); the other three corners are curves reaching 16 along
// each edge.
constexpr std::string_view kCardPath =
    "M16 0H150L200 50V244Q200 260 184 260H16Q0 260 0 244V16Q0 0 16 0Z";
constexpr double kBoxWidth = 200;
constexpr double kBoxHeight = 260;

}  // namespace

QPainterPath cardOutline(const QRectF& rect) {
  const PathData parsed = parsePathData(kCardPath);
  return toPainterPath(scaledPathData(parsed, kBoxWidth, kBoxHeight, rect.width(), rect.height()));
}

void paintCardBody(QPainter& painter, double width, double height) {
  const QPainterPath outline = cardOutline(QRectF(0, 0, width, height));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(outline, fixedColorNamed("cardBody").value_or(Rgba{}).toQColor());
  // The outline is scaled before stroking, not the painter, so the pen stays 1 wide in the
  // caller's units at each card size.
  painter.strokePath(outline, QPen(fixedColorNamed("cardEdge").value_or(Rgba{}).toQColor(), 1));
  painter.restore();
}

}  // namespace vessik::app
