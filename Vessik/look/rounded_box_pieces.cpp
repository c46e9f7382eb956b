#include "rounded_box_pieces.hpp"

#include <QPen>
#include <algorithm>
#include <cmath>

#include "continuous_corners.hpp"

namespace vessik::app {
namespace {

// In pixels: a column or a panel of a window, not a button, a stamp or a tile.
constexpr double minimumPiecedArea = 40'000;

// One axis of the box cut in up to three: the near corner as painted, one line of pixels
// repeated, the far corner as painted (moved by the whole points taken out).
struct AxisCut {
  struct Span {
    int from;  // in the small picture
    int size;
    int to;  // in the whole picture
    int length;
  };
  std::vector<Span> spans;
  double smallLength = 0;  // in points
};

AxisCut cutAxis(double length, int ratio, int reach) {
  const int whole = static_cast<int>(std::lround(length)) * ratio;
  const int removed = static_cast<int>(std::floor(length)) - (2 * reach + 1);
  if (removed <= 0) return {{{0, whole, 0, whole}}, length};
  const int small = whole - removed * ratio;
  const int near = reach * ratio;
  const int far = small - near - 1;
  return {
      {{0, near, 0, near}, {near, 1, near, removed * ratio + 1}, {near + 1, far, whole - far, far}},
      length - removed};
}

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
  const QSize points(static_cast<int>(std::lround(size.width())),
                     static_cast<int>(std::lround(size.height())));
  const QSize pixels = points * pixelRatio;
  if (points.isEmpty() || pixels.isEmpty()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  painter.scale(pixels.width() / static_cast<double>(points.width()),
                pixels.height() / static_cast<double>(points.height()));
  paintRoundedBox(painter, QRectF(QPointF(0, 0), size), look);
  return image;
}

std::vector<RoundedBoxPiece> roundedBoxPieces(QSizeF size, double pixelRatio,
                                              const RoundedBoxLook& look) {
  const auto whole = [&]() -> std::vector<RoundedBoxPiece> {
    QImage image = roundedBoxImage(size, pixelRatio, look);
    if (image.isNull()) return {};
    const QRect target(QPoint(0, 0), image.size());
    return {{std::move(image), target}};
  };
  const int ratio = static_cast<int>(std::lround(pixelRatio));
  const bool dashed = look.borderWidth > 0 && look.dashOn > 0 && look.dashOff > 0;
  if (ratio < 1 || std::abs(pixelRatio - ratio) > 1e-9 || dashed || !std::isfinite(size.width()) ||
      !std::isfinite(size.height()))
    return whole();
  // A small box is cheap whole, and one picture turns with its item without seams.
  if (size.width() * size.height() * pixelRatio * pixelRatio < minimumPiecedArea) return whole();
  // A corner eases in over 1.28 × its radius; the border and the antialiased edge need a
  // point more. Past that reach every row (or column) of a side is the same.
  const double radius = std::isfinite(look.radius) ? std::max(0.0, look.radius) : 0.0;
  const double border = std::isfinite(look.borderWidth) ? std::max(0.0, look.borderWidth) : 0.0;
  if (radius > 1e5 || border > 1e5) return whole();
  const int reach = static_cast<int>(std::ceil(std::max(1.28 * radius, border))) + 2;
  const AxisCut across = cutAxis(size.width(), ratio, reach);
  const AxisCut down = cutAxis(size.height(), ratio, reach);
  if (across.spans.size() == 1 && down.spans.size() == 1) return whole();
  const QImage small =
      roundedBoxImage(QSizeF(across.smallLength, down.smallLength), pixelRatio, look);
  if (small.isNull()) return {};
  std::vector<RoundedBoxPiece> pieces;
  for (const AxisCut::Span& row : down.spans) {
    for (const AxisCut::Span& column : across.spans) {
      if (row.size <= 0 || column.size <= 0) continue;
      pieces.push_back({small.copy(column.from, row.from, column.size, row.size),
                        QRect(column.to, row.to, column.length, row.length)});
    }
  }
  return pieces;
}

}  // namespace vessik::app
