/*
 * Builds large pictures from small ones. An axis is first cut into spans, the small picture is
 * painted at the shortened lengths, and cutPicture crosses the two axes into pieces with targets
 * in the whole picture. Small pictures can be kept in one process-wide store, guarded by a mutex
 * and looked up by a textual key. Cuts work in whole pixels, which is why wholePixelRatio turns
 * fractional ratios away.
 */
#include "picture_pieces.hpp"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vessik::app {
namespace {

// A few looks in use at once (each kind of shadow, panel and bubble of a window), each a picture
// of some tens of kilobytes; larger pictures are a size of their own, not worth keeping.
constexpr std::size_t sharedPictures = 48;
// In bytes: at four per pixel this is 131072 pixels, about 362 by 362, and 48 such pictures hold
// the store to 24 MiB.
constexpr qsizetype largestSharedPicture = 512 * 1024;

// The most recently used last.
struct SharedStore {
  QMutex mutex;
  std::vector<std::pair<QByteArray, QImage>> kept;
};

SharedStore& sharedStore() {
  static SharedStore store;
  return store;
}

}  // namespace

// Example: length 100, ratio 2, one stretch at 20 removing 59. Pixels 0 to 39 are copied, pixel 40
// is repeated over 119 pixels (40 to 158), and the last 41 are copied to 159, which fills 200. The
// small length is 41 points, or 82 pixels: 40 + 1 + 41.
AxisCut stretchAxis(double length, int ratio, const std::vector<AxisStretch>& stretches) {
  const int whole = static_cast<int>(std::lround(length)) * ratio;
  AxisCut cut;
  cut.smallLength = length;
  int from = 0;  // in the small picture
  int to = 0;    // in the whole one
  for (const AxisStretch& stretch : stretches) {
    const int at = stretch.at * ratio;
    if (at > from) cut.spans.push_back({from, at - from, to, at - from});
    to += at - from;
    const int repeated = stretch.removed * ratio + 1;
    cut.spans.push_back({at, 1, to, repeated});
    to += repeated;
    from = at + 1;
    // The fraction of the length stays in, so the small picture rounds the same way as the whole:
    // 100.6 rounds to 101 and 41.6 to 42, still 59 apart.
    cut.smallLength -= stretch.removed;
  }
  if (whole > to) cut.spans.push_back({from, whole - to, to, whole - to});
  return cut;
}

AxisCut cutAxisBetween(double length, int ratio, int reach) {
  // Keeps reach points at both ends and one between them. With a reach of 20, a length of 41
  // leaves nothing to remove and 42 removes one point.
  const int removed = static_cast<int>(std::floor(length)) - (2 * reach + 1);
  if (removed <= 0) return stretchAxis(length, ratio, {});
  return stretchAxis(length, ratio, {{reach, removed}});
}

std::vector<PicturePiece> cutPicture(const QImage& small, const AxisCut& across,
                                     const AxisCut& down) {
  if (small.isNull()) return {};
  // Nothing cut: the picture itself, not a copy of it.
  if (across.spans.size() == 1 && down.spans.size() == 1 &&
      across.spans[0].length == small.width() && down.spans[0].length == small.height())
    return wholePicture(small);
  std::vector<PicturePiece> pieces;
  pieces.reserve(across.spans.size() * down.spans.size());
  for (const AxisCut::Span& row : down.spans) {
    for (const AxisCut::Span& column : across.spans) {
      if (row.size <= 0 || column.size <= 0) continue;
      pieces.push_back({small.copy(column.from, row.from, column.size, row.size),
                        QRect(column.to, row.to, column.length, row.length)});
    }
  }
  return pieces;
}

std::vector<PicturePiece> wholePicture(QImage picture) {
  if (picture.isNull()) return {};
  // Taken before the move below, which leaves the picture without its size.
  const QRect target(QPoint(0, 0), picture.size());
  std::vector<PicturePiece> pieces;
  pieces.push_back({std::move(picture), target});
  return pieces;
}

QImage paintedPicture(QSizeF size, double pixelRatio, bool antialiased,
                      const std::function<void(QPainter&)>& paint) {
  // Checked before rounding, since lround has no defined result for NaN, infinity or values too
  // large for its type.
  if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || !std::isfinite(pixelRatio) ||
      size.width() > 1e6 || size.height() > 1e6)
    return {};
  const QSize points(static_cast<int>(std::lround(size.width())),
                     static_cast<int>(std::lround(size.height())));
  const QSize pixels = points * pixelRatio;
  if (points.isEmpty() || pixels.isEmpty()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (antialiased)
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
  // The scale comes from the rounded pixel size, not from pixelRatio: 11 points at 1.25 give 14
  // pixels, so the scale is 14 / 11 and the drawing fills the image exactly.
  painter.scale(pixels.width() / static_cast<double>(points.width()),
                pixels.height() / static_cast<double>(points.height()));
  paint(painter);
  return image;
}

int wholePixelRatio(double pixelRatio) {
  if (!std::isfinite(pixelRatio) || pixelRatio < 0.5 || pixelRatio > 64) return 0;
  const int ratio = static_cast<int>(std::lround(pixelRatio));
  // The tolerance absorbs floating-point noise: 2.0000000001 counts as 2, while 1.25 gives 0.
  return std::abs(pixelRatio - ratio) > 1e-9 ? 0 : ratio;
}

PictureKey& PictureKey::operator<<(double value) {
  bytes_ += ' ';
  // Seventeen significant digits tell any two different finite doubles apart, and the space keeps
  // neighbouring values from running together.
  bytes_ += QByteArray::number(value, 'g', 17);
  return *this;
}

PictureKey& PictureKey::operator<<(const QColor& color) {
  bytes_ += ' ';
  bytes_ += QByteArray::number(static_cast<quint64>(color.rgba64()), 16);
  return *this;
}

QImage sharedPicture(const PictureKey& pictureKey, const std::function<QImage()>& make) {
  const QByteArray& key = pictureKey.bytes();
  auto& [mutex, kept] = sharedStore();
  {
    const QMutexLocker lock(&mutex);
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    if (found != kept.end()) {
      // Moves the entry found to the back and shifts the later ones forward, which keeps the least
      // recently used at the front.
      std::rotate(found, found + 1, kept.end());
      return kept.back().second;
    }
  }
  // Made outside the lock: another thread may make the same picture meanwhile, and either serves.
  QImage picture = make();
  // Null and oversized pictures go back to the caller unstored, so the next call with that key
  // runs make again.
  if (picture.isNull() || picture.sizeInBytes() > largestSharedPicture) return picture;
  const QMutexLocker lock(&mutex);
  // Looked up again because another thread may have stored this key while the lock was free; a
  // second entry would waste a slot.
  if (std::none_of(kept.begin(), kept.end(),
                   [&](const auto& entry) { return entry.first == key; })) {
    if (kept.size() >= sharedPictures) kept.erase(kept.begin());
    kept.emplace_back(key, picture);
  }
  return picture;
}

void dropSharedPictures() {
  auto& [mutex, kept] = sharedStore();
  const QMutexLocker lock(&mutex);
  kept.clear();
}

}  // namespace vessik::app
