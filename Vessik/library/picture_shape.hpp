#pragma once
// Resizing thumbnails on the calling thread. QImage's smooth scaling hands a large picture to
// Qt's shared thread pool, whose threads run at the GUI's priority; these run where they are
// called, so the decode threads' lower priority holds for the resizing too. Any thread.

#include <QImage>
#include <QSize>
#include <compare>
#include <cstdint>

namespace vessik::app {

/// How a tile shows a picture: filling `pixels` (its middle shown, the rest cut off), its corners
/// rounded by `radius` pixels. An empty size stands for the picture as it is.
struct TileShape {
  QSize pixels;
  double radius = 0;

  bool isNull() const { return pixels.isEmpty(); }
  friend bool operator==(const TileShape&, const TileShape&) = default;
  friend std::weak_ordering operator<=>(const TileShape& a, const TileShape& b) {
    if (auto c = a.pixels.width() <=> b.pixels.width(); c != 0) return c;
    if (auto c = a.pixels.height() <=> b.pixels.height(); c != 0) return c;
    return std::weak_order(a.radius, b.radius);
  }
};

/// The memory image holds, as the pictures made here hold it: its pixels and a small header in
/// whole pages of the system's.
std::int64_t heldBytes(const QImage& image);

/// image made no larger than size, its aspect kept: each pixel the average of the area it covers
/// (as a smooth scale does). A picture that already fits comes back as it is, shared, not copied.
QImage shrunkToFit(const QImage& image, QSize size);

/// image filling shape (aspect fill, middle shown, corners antialiased and transparent), in
/// premultiplied ARGB32 so that drawing it is a plain blend at its own size, with one transparent
/// pixel all round (shape's pixels plus 2 each way) so that a turned tile drawn with filtering
/// keeps soft edges. A null image or shape gives a null image.
QImage shapedForTile(const QImage& image, const TileShape& shape);

}  // namespace vessik::app
