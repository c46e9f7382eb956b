#include "Vessik/library/picture_shape.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vessik::app {

namespace {

// A picture's own pages, given back to the system the moment its last copy goes. Kept pictures
// come and go by the thousand on a scroll; from the heap (whose threshold for mapping a block
// rises as large blocks are freed) they would leave the process's size at its high-water mark.
constexpr size_t header = 64;  // holds the mapping's length; keeps the pixels aligned

QImage mappedImage(QSize size, QImage::Format format) {
  const qsizetype line =
      ((size.width() * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32) * 4;
  const size_t length = header + static_cast<size_t>(line) * static_cast<size_t>(size.height());
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return QImage(size, format);
  *static_cast<size_t*>(base) = length;
  return QImage(
      static_cast<uchar*>(base) + header, size.width(), size.height(), line, format,
      [](void* mapped) { munmap(mapped, *static_cast<size_t*>(mapped)); }, base);
}

// The source pixels an output pixel covers along one axis, with their shares of it in 256ths.
struct Span {
  int first = 0;
  std::vector<quint32> weights;  // for first, first + 1, ...; they add up to exactly 256
};

std::vector<Span> spans(int from, int to) {
  std::vector<Span> out(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double begin = i * step, end = (i + 1) * step;
    Span& span = out[static_cast<size_t>(i)];
    span.first = static_cast<int>(begin);
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    // Rounded as running totals, so the shares add up to the whole.
    double covered = 0;
    long given = 0;
    for (int s = span.first; s <= last; ++s) {
      covered += (std::min<double>(end, s + 1) - std::max<double>(begin, s)) / step;
      const long total = s == last ? 256 : std::lround(covered * 256);
      span.weights.push_back(static_cast<quint32>(total - given));
      given = total;
    }
  }
  return out;
}

// Area averaging of premultiplied ARGB32 in integers, two channels to a word (their sums stay
// under 16 bits each as the shares add up to 256): each source row is reduced across once per
// output row it falls in, then added in with its share.
QImage areaAveraged(const QImage& source, QSize size) {
  const std::vector<Span> across = spans(source.width(), size.width());
  const std::vector<Span> down = spans(source.height(), size.height());
  QImage out = mappedImage(size, QImage::Format_ARGB32_Premultiplied);
  const size_t width = static_cast<size_t>(size.width());
  std::vector<quint32> redBlue(width), alphaGreen(width), sum(width * 4);
  for (int y = 0; y < size.height(); ++y) {
    const Span& rows = down[static_cast<size_t>(y)];
    std::fill(sum.begin(), sum.end(), 0u);
    for (size_t r = 0; r < rows.weights.size(); ++r) {
      const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(rows.first + int(r)));
      for (size_t x = 0; x < width; ++x) {
        const Span& columns = across[x];
        const QRgb* p = in + columns.first;
        quint32 rb = 0, ag = 0;
        for (const quint32 w : columns.weights) {
          rb += (*p & 0x00ff00ffu) * w;
          ag += ((*p >> 8) & 0x00ff00ffu) * w;
          ++p;
        }
        redBlue[x] = rb;
        alphaGreen[x] = ag;
      }
      const quint32 w = rows.weights[r];
      for (size_t x = 0; x < width; ++x) {
        sum[x * 4] += (redBlue[x] & 0xffffu) * w;
        sum[x * 4 + 1] += (alphaGreen[x] & 0xffffu) * w;
        sum[x * 4 + 2] += (redBlue[x] >> 16) * w;
        sum[x * 4 + 3] += (alphaGreen[x] >> 16) * w;
      }
    }
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto channel = [](quint32 v) {
      return static_cast<int>(std::min(255u, (v + 32768) >> 16));
    };
    for (size_t x = 0; x < width; ++x)
      line[x] = qRgba(channel(sum[x * 4 + 2]), channel(sum[x * 4 + 1]), channel(sum[x * 4]),
                      channel(sum[x * 4 + 3]));
  }
  return out;
}

}  // namespace

std::int64_t heldBytes(const QImage& image) {
  static const std::int64_t page = sysconf(_SC_PAGESIZE);
  return (image.sizeInBytes() + static_cast<std::int64_t>(header) + page - 1) / page * page;
}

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
  QImage out = mappedImage(shape.pixels + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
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
