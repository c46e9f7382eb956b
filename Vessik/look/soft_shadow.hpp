#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QSizeF>
#include <vector>

#include "picture_pieces.hpp"

namespace vessik::app {

// Paints the shadow of `shape`: black at `opacity`, blurred by `radius`, moved down by `dy`.
// The shadow is painted (a blurred alpha mask), not a shader effect, so it works on any
// QPainter, the software renderer's included. Nothing is drawn for a non-positive opacity.
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, double opacity, double radius,
                     double dy);

/// How the soft shadow of a rounded rectangle looks: black at `opacity`, blurred by `blur`, moved
/// down by `offsetY`, the rectangle's continuous corners of `cornerRadius`.
struct SoftShadowLook {
  double opacity = 0.2;
  double blur = 4;
  double offsetY = 2;
  double cornerRadius = 8;
  bool operator==(const SoftShadowLook&) const = default;
};

/// The room the shadow takes beyond its rectangle on every side, in whole points.
double softShadowMargin(const SoftShadowLook& look);

/// The shadow of the rectangle `size` inset by the margin, as a painted item of that size paints
/// it (antialiasing hints with `antialiased`). A null image for an empty size.
QImage softShadowImage(QSizeF size, double pixelRatio, const SoftShadowLook& look,
                       bool antialiased);

/// Pieces that together make softShadowImage(size, pixelRatio, look, antialiased): up to nine
/// (blurred corners, one row or column repeated along each side) when the shadow is larger than
/// its corners and blur need, else the whole picture as one piece. The picture they come from is
/// made once per look, pixel ratio and shrunk size, and shared. Empty for an empty size.
std::vector<PicturePiece> softShadowPieces(QSizeF size, double pixelRatio,
                                           const SoftShadowLook& look, bool antialiased);

}  // namespace vessik::app
