#include "Vessik/library/picture_shape.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vessik::app {

namespace {

// The source pixels an output pixel covers along one axis, with their shares of it.
struct Span {
  int first = 0;
  std::vector<float> weights;  // for first, first + 1, ...; they add up to 1
};

std::vector<Span> spans(int from, int to) {
  std::vector<Span> out(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double begin = i * step, end = (i + 1) * step;
    Span& span = out[static_cast<size_t>(i)];
    span.first = static_cast<int>(begin);
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = span.first; s <= last; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      span.weights.push_back(static_cast<float>(covered / step));
    }
  }
  return out;
}

// Area averaging of premultiplied ARGB32, a row of the output at a time: each source row is
// reduced across once per output row it falls in, then added in with its share.
QImage areaAveraged(const QImage& source, QSize size) {
  const std::vector<Span> across = spans(source.width(), size.width());
  const std::vector<Span> down = spans(source.height(), size.height());
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  const size_t width = static_cast<size_t>(size.width());
  std::vector<float> row(width * 4), sum(width * 4);
  for (int y = 0; y < size.height(); ++y) {
    const Span& rows = down[static_cast<size_t>(y)];
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (size_t r = 0; r < rows.weights.size(); ++r) {
      const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(rows.first + int(r)));
      for (size_t x = 0; x < width; ++x) {
        const Span& columns = across[x];
        float b = 0, g = 0, red = 0, a = 0;
        for (size_t c = 0; c < columns.weights.size(); ++c) {
          const QRgb p = in[columns.first + int(c)];
          const float w = columns.weights[c];
          b += w * float(qBlue(p));
          g += w * float(qGreen(p));
          red += w * float(qRed(p));
          a += w * float(qAlpha(p));
        }
        row[x * 4] = b;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = red;
        row[x * 4 + 3] = a;
      }
      const float w = rows.weights[r];
      for (size_t i = 0; i < row.size(); ++i) sum[i] += w * row[i];
    }
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto channel = [](float v) { return std::clamp(static_cast<int>(v + 0.5f), 0, 255); };
    for (size_t x = 0; x < width; ++x)
      line[x] = qRgba(channel(sum[x * 4 + 2]), channel(sum[x * 4 + 1]), channel(sum[x * 4]),
                      channel(sum[x * 4 + 3]));
  }
  return out;
}

}  // namespace

QImage shrunkToFit(const QImage& image, QSize size) {
  if (image.isNull() || (image.width() <= size.width() && image.height() <= size.height()))
    return image;
  const QSize fitted = image.size().scaled(size, Qt::KeepAspectRatio).expandedTo({1, 1});
  // Opaque 32-bit pixels read as premultiplied ones as they are: converting a whole frame would
  // hand it to Qt's shared thread pool.
  const bool direct = image.format() == QImage::Format_RGB32 ||
                      image.format() == QImage::Format_ARGB32_Premultiplied;
  QImage out = areaAveraged(
      direct ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied), fitted);
  // An opaque picture stays opaque, so it is drawn as a copy rather than a blend.
  if (!image.hasAlphaChannel()) out.reinterpretAsFormat(QImage::Format_RGB32);
  return out;
}

QImage shapedForTile(const QImage& image, const TileShape& shape) {
  if (image.isNull() || shape.isNull()) return {};
  QImage out(shape.pixels + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  const QRectF frame(QPointF(1, 1), QSizeF(shape.pixels));
  QPainter painter(&out);
  QPainterPath outline;
  outline.addRoundedRect(frame, shape.radius, shape.radius);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Aspect fill: the picture covers the frame, its middle shown.
  const QSizeF filled = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
  const double sx = image.width() / filled.width(), sy = image.height() / filled.height();
  const QRectF source((filled.width() - frame.width()) / 2 * sx,
                      (filled.height() - frame.height()) / 2 * sy, frame.width() * sx,
                      frame.height() * sy);
  // In bands: the raster engine hands a draw of more than about a hundred lines to Qt's shared
  // thread pool, where the caller's lower priority no longer holds.
  constexpr int band = 64;
  for (int top = 0; top < out.height(); top += band) {
    painter.setClipPath(outline);
    painter.setClipRect(QRect(0, top, out.width(), band), Qt::IntersectClip);
    painter.drawImage(frame, image, source);
  }
  return out;
}

}  // namespace vessik::app
