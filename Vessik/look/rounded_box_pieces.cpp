#include "rounded_box_pieces.hpp"

#include <QPen>
#include <algorithm>
#include <cmath>

#include "continuous_corners.hpp"
#include "picture_pieces.hpp"

namespace vessik::app {
namespace {

// In pixels: a column or a panel of a window, not a button, a stamp or a tile.
constexpr double minimumPiecedArea = 40'000;

}  // namespace

void paintRoundedBox(QPainter& painter, const QRectF& rect, const RoundedBoxLook& look) {
  if (look.color.alpha() > 0)
    painter.fillPath(continuousRoundedRect(rect, look.radius), look.color);
  if (look.borderWidth > 0 && look.borderColor.alpha() > 0) {
    // Inner border: the stroke sits inside the shape.
    const double half = look.borderWidth / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    QPen pen(look.borderColor, look.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (look.dashOn > 0 && look.dashOff > 0) {
      // QPen counts dash lengths in pen widths.
      pen.setDashPattern({look.dashOn / look.borderWidth, look.dashOff / look.borderWidth});
    }
    painter.strokePath(continuousRoundedRect(inner, std::max(0.0, look.radius - half)), pen);
  }
}

QImage roundedBoxImage(QSizeF size, double pixelRatio, const RoundedBoxLook& look) {
  return paintedPicture(size, pixelRatio, true, [&](QPainter& painter) {
    paintRoundedBox(painter, QRectF(QPointF(0, 0), size), look);
  });
}

std::vector<PicturePiece> roundedBoxPieces(QSizeF size, double pixelRatio,
                                           const RoundedBoxLook& look) {
  const auto whole = [&] { return wholePicture(roundedBoxImage(size, pixelRatio, look)); };
  const int ratio = wholePixelRatio(pixelRatio);
  const bool dashed = look.borderWidth > 0 && look.dashOn > 0 && look.dashOff > 0;
  if (ratio < 1 || dashed || !std::isfinite(size.width()) || !std::isfinite(size.height()))
    return whole();
  // A small box is cheap whole, and one picture turns with its item without seams.
  if (size.width() * size.height() * pixelRatio * pixelRatio < minimumPiecedArea) return whole();
  // A corner eases in over 1.28 × its radius; the border and the antialiased edge need a
  // point more. Past that reach every row (or column) of a side is the same.
  const double radius = std::isfinite(look.radius) ? std::max(0.0, look.radius) : 0.0;
  const double border = std::isfinite(look.borderWidth) ? std::max(0.0, look.borderWidth) : 0.0;
  if (radius > 1e5 || border > 1e5) return whole();
  const int reach = static_cast<int>(std::ceil(std::max(1.28 * radius, border))) + 2;
  const AxisCut across = cutAxisBetween(size.width(), ratio, reach);
  const AxisCut down = cutAxisBetween(size.height(), ratio, reach);
  if (across.spans.size() == 1 && down.spans.size() == 1) return whole();
  const QSizeF small(across.smallLength, down.smallLength);
  // Boxes alike (a column beside a column, a panel beside a panel) share one small picture.
  PictureKey key("box");
  key << small.width() << small.height() << ratio << look.color << look.radius << look.borderColor
      << look.borderWidth;
  return cutPicture(sharedPicture(key, [&] { return roundedBoxImage(small, pixelRatio, look); }),
                    across, down);
}

}  // namespace vessik::app
