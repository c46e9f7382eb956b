#pragma once
// A picture cut in pieces that the scene graph puts back together: parts copied as painted, and
// single rows or columns repeated across the stretches where every line is the same. A large
// shape then costs a small picture instead of one its own size, and the pieces put together are
// the very pixels of the whole picture painted at once.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSizeF>
#include <functional>
#include <vector>

namespace vessik::app {

/// One piece: its pixels and where they go, in pixels of the whole picture. A piece whose target
/// is larger than its image repeats its one row or column across the target.
struct PicturePiece {
  QImage image;
  QRect target;
};

/// One axis of a cut: spans of the small picture (`from`, `size`, in its pixels), each placed at
/// `to` over `length` pixels of the whole one; a span of one line longer in the whole picture is
/// that line repeated.
struct AxisCut {
  struct Span {
    int from;
    int size;
    int to;
    int length;
  };
  std::vector<Span> spans;
  double smallLength = 0;  // in points
};

/// Where an axis is shrunk: at `at` whole points into the small picture one line stays and is
/// repeated over the `removed` whole points taken out of the whole picture there.
struct AxisStretch {
  int at;
  int removed;
};

/// An axis of `length` points at a whole pixel ratio, shrunk at each stretch (in increasing order,
/// each inside the small picture, every `removed` positive). The whole axis is the length rounded
/// to whole points times the ratio, as a painted item sizes its picture.
AxisCut stretchAxis(double length, int ratio, const std::vector<AxisStretch>& stretches);

/// The axis shrunk once, `reach` whole points from its start, when every line farther than
/// `reach` from both ends is the same; one span (nothing gained) when the axis is too short.
AxisCut cutAxisBetween(double length, int ratio, int reach);

/// The pieces of the whole picture out of `small`, the picture painted at the cuts' small
/// lengths; empty for a null picture.
std::vector<PicturePiece> cutPicture(const QImage& small, const AxisCut& across,
                                     const AxisCut& down);

/// The picture as one piece; empty for a null picture.
std::vector<PicturePiece> wholePicture(QImage picture);

/// A picture as a painted item of this size paints itself: cleared to transparent, the size
/// rounded to whole points times the pixel ratio, the painter scaled from points to its pixels,
/// with the item's antialiasing hints when `antialiased`. Null for an empty size.
QImage paintedPicture(QSizeF size, double pixelRatio, bool antialiased,
                      const std::function<void(QPainter&)>& paint);

/// The whole pixel ratio a cut works at, or 0 when the ratio is not a whole number (a picture
/// scaled by a fraction is not the same from one pixel to the next, so it is drawn whole).
int wholePixelRatio(double pixelRatio);

/// The key of a shared picture: its kind and every value that makes it, written out in full.
class PictureKey {
 public:
  explicit PictureKey(const char* kind) : bytes_(kind) {}
  PictureKey& operator<<(double value);
  PictureKey& operator<<(const QColor& color);
  const QByteArray& bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
};

/// The small pictures of cuts, made once per key (what made them, written out in full) and
/// shared: items that look alike draw from one picture, whatever their sizes. Keeps the most
/// recently used few and none larger than a small box's; safe from every render thread.
QImage sharedPicture(const PictureKey& key, const std::function<QImage()>& make);

/// Forgets every shared picture, so the next items make theirs afresh (a benchmark's cold start).
void dropSharedPictures();

}  // namespace vessik::app
