/*
 * Paints blurred black shadows on the CPU and cuts those of rounded rectangles into reusable
 * pieces. The painting routine fills the shape into an alpha mask, blurs it in place with box
 * passes and draws it shifted down. The image routine runs that for one inset rectangle, and the
 * pieces routine shrinks the rectangle to its corners, shares that small picture by key and
 * stretches it back. Both rely on the same margin.
 */
#include "soft_shadow.hpp"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "continuous_corners.hpp"

namespace vessik::app {
namespace {

// One box-blur pass over the alpha channel along rows or columns.
void boxBlur(QImage& image, int r, bool horizontal) {
  const int w = image.width(), h = image.height();
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  // The pixels once: scanLine() on an image that may be shared checks it at every call.
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  std::vector<int> source(static_cast<std::size_t>(length));
  for (int line = 0; line < lines; ++line) {
    auto at = [&](int i) -> QRgb& {
      return horizontal ? reinterpret_cast<QRgb*>(bits + line * stride)[i]
                        : reinterpret_cast<QRgb*>(bits + i * stride)[line];
    };
    // The line is copied first because the loop below overwrites pixels that later windows still
    // have to subtract.
    for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = qAlpha(at(i));
    int sum = 0;
    for (int i = -r; i <= r; ++i) {
      if (i >= 0 && i < length) sum += source[static_cast<std::size_t>(i)];
    }
    const int window = 2 * r + 1;
    for (int i = 0; i < length; ++i) {
      const int a = sum / window;
      at(i) = qRgba(0, 0, 0, a);
      const int out = i - r, in = i + r + 1;
      if (out >= 0) sum -= source[static_cast<std::size_t>(out)];
      if (in < length) sum += source[static_cast<std::size_t>(in)];
    }
  }
}

}  // namespace

void paintSoftShadow(QPainter& painter, const QPainterPath& shape, double opacity, double radius,
                     double dy) {
  if (!(opacity > 0) || shape.isEmpty()) return;
  const double blur = std::isfinite(radius) ? std::clamp(radius, 0.0, 200.0) : 0.0;
  // Three passes spread the mask by 3 × round(blur / 2) pixels, which stays within this: blur 4
  // spreads 6 and gets a margin of 10.
  const int margin = static_cast<int>(std::ceil(blur * 2)) + 2;
  const QRectF bounds = shape.boundingRect();
  if (bounds.width() > 8192 || bounds.height() > 8192) return;
  // Rounded down to whole units, so the shape keeps its fractional position inside the mask.
  const QPoint origin(static_cast<int>(std::floor(bounds.left())) - margin,
                      static_cast<int>(std::floor(bounds.top())) - margin);
  QImage mask(static_cast<int>(std::ceil(bounds.width())) + 2 * margin + 1,
              static_cast<int>(std::ceil(bounds.height())) + 2 * margin + 1,
              QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    // The painter must end before the blur touches the pixels, hence the inner block.
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing);
    mp.translate(-origin);
    mp.fillPath(shape, QColor(0, 0, 0, static_cast<int>(std::round(255 * std::min(1.0, opacity)))));
  }
  // Three box passes approximate a Gaussian whose spread matches the blur radius.
  const int r = static_cast<int>(std::round(blur / 2));
  // A blur below 1 rounds to no radius, and the mask is drawn sharp.
  if (r > 0) {
    for (int pass = 0; pass < 3; ++pass) {
      boxBlur(mask, r, true);
      boxBlur(mask, r, false);
    }
  }
  painter.drawImage(QPointF(origin.x(), origin.y() + dy), mask);
}

double softShadowMargin(const SoftShadowLook& look) {
  const double blur = std::isfinite(look.blur) ? std::max(0.0, look.blur) : 0;
  const double dy = std::isfinite(look.offsetY) ? std::abs(look.offsetY) : 0;
  // The default look gives ceil(4 × 2 + 2) + 2 = 12.
  return std::ceil(blur * 2 + dy) + 2;
}

QImage softShadowImage(QSizeF size, double pixelRatio, const SoftShadowLook& look,
                       bool antialiased) {
  return paintedPicture(size, pixelRatio, antialiased, [&](QPainter& painter) {
    const double m = softShadowMargin(look);
    const QRectF shape = QRectF(QPointF(0, 0), size).adjusted(m, m, -m, -m);
    // An item smaller than twice the margin has no rectangle left, so its picture stays
    // transparent.
    if (!shape.isValid()) return;
    paintSoftShadow(painter, continuousRoundedRect(shape, look.cornerRadius), look.opacity,
                    look.blur, look.offsetY);
  });
}

std::vector<PicturePiece> softShadowPieces(QSizeF size, double pixelRatio,
                                           const SoftShadowLook& look, bool antialiased) {
  const auto image = [&](QSizeF at) { return softShadowImage(at, pixelRatio, look, antialiased); };
  const int ratio = wholePixelRatio(pixelRatio);
  const double radius = std::isfinite(look.cornerRadius) ? std::max(0.0, look.cornerRadius) : 0;
  if (ratio < 1 || !std::isfinite(size.width()) || !std::isfinite(size.height()) ||
      !std::isfinite(look.offsetY) || std::abs(look.offsetY) > 1e4 || radius > 1e5 ||
      size.width() > 8192 || size.height() > 8192)
    return wholePicture(image(size));
  // Beyond the margin, the corner's ease (1.28 × its radius, a point more for the antialiased
  // edge), the blur's three passes and the offset, every row (or column) of a side is the same:
  // the blur only ever mixes lines that are alike there.
  const double blur = std::isfinite(look.blur) ? std::clamp(look.blur, 0.0, 200.0) : 0;
  const int passes = 3 * static_cast<int>(std::round(blur / 2));
  // For the default look: 12 + 11 + 2, then 6 for the passes and 4 spare, 35 in all.
  const int reach = static_cast<int>(softShadowMargin(look) + std::ceil(1.28 * radius) +
                                     std::ceil(std::abs(look.offsetY))) +
                    passes + 4;
  const AxisCut across = cutAxisBetween(size.width(), ratio, reach);
  const AxisCut down = cutAxisBetween(size.height(), ratio, reach);
  const QSizeF small(across.smallLength, down.smallLength);
  // Whatever changes the pixels must be in the key, or two different shadows would share one
  // picture.
  PictureKey key("shadow");
  key << small.width() << small.height() << ratio << look.opacity << look.blur << look.offsetY
      << look.cornerRadius << (antialiased ? 1 : 0);
  return cutPicture(sharedPicture(key, [&] { return image(small); }), across, down);
}

}  // namespace vessik::app
