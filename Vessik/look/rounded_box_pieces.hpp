#pragma once
// A rounded box as a few small pictures: its corners as painted, and the straight stretches
// between them as one row or column of pixels repeated. A large box then costs a small picture
// instead of one the size of the box, and putting the pieces together gives the very pixels of
// the whole box painted at once.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <vector>

#include "picture_pieces.hpp"

namespace vessik::app {

/// How a rounded box looks: a fill with continuous corners and an optional inner border, solid or
/// dashed `dashOn` on, `dashOff` off (lengths in points).
struct RoundedBoxLook {
  QColor color = Qt::transparent;
  double radius = 0;
  QColor borderColor = Qt::transparent;
  double borderWidth = 0;
  double dashOn = 0;
  double dashOff = 0;
  bool operator==(const RoundedBoxLook&) const = default;
};

/// Paints the box filling rect; antialiasing is the caller's.
void paintRoundedBox(QPainter& painter, const QRectF& rect, const RoundedBoxLook& look);

/// The box of this size painted as a painted item paints it: on a transparent picture of the size
/// rounded to whole points, times the pixel ratio. A null image for an empty size.
QImage roundedBoxImage(QSizeF size, double pixelRatio, const RoundedBoxLook& look);

/// Pieces that together make roundedBoxImage(size, pixelRatio, look): up to nine when the box is
/// larger than its corners need and covers 40,000 pixels or more; else (a small box, a dashed
/// border, a pixel ratio that is not a whole number) the whole picture as one piece. Boxes of one
/// look share their small picture. Empty for an empty size.
std::vector<PicturePiece> roundedBoxPieces(QSizeF size, double pixelRatio,
                                           const RoundedBoxLook& look);

}  // namespace vessik::app
