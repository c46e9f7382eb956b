#pragma once
// The speech bubble's paper: a rounded card (radius 12) with a diamond tail standing out of the
// middle of its leading or trailing edge, card and tail under one soft shadow.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <vector>

#include "picture_pieces.hpp"

namespace vessik::app {

/// The room the shadow takes beyond the card on every side, in points.
constexpr double bubblePaperMargin = 26;

/// Paints the card filling `card` in `color`, its tail on the leading edge or the trailing one,
/// over their shadow; antialiasing is the painter's.
void paintBubblePaper(QPainter& painter, const QRectF& card, bool tailOnLeading,
                      const QColor& color);

/// The paper around the card `size` inset by the margin, as an antialiased painted item of that
/// size paints it. A null image for an empty size.
QImage bubblePaperImage(QSizeF size, double pixelRatio, bool tailOnLeading, const QColor& color);

/// Pieces that together make bubblePaperImage(size, pixelRatio, tailOnLeading, color): the
/// corners and the tail as painted, one row or column repeated between them, when the paper is
/// larger than they need; else the whole picture as one piece. The picture they come from is made
/// once per look, pixel ratio and shrunk size, and shared. Empty for an empty size.
std::vector<PicturePiece> bubblePaperPieces(QSizeF size, double pixelRatio, bool tailOnLeading,
                                            const QColor& color);

}  // namespace vessik::app
