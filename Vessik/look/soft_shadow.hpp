#pragma once

#include <QPainter>
#include <QPainterPath>

namespace vessik::app {

// Paints the shadow of `shape`: black at `opacity`, blurred by `radius`, moved down by `dy`.
// The shadow is painted (a blurred alpha mask), not a shader effect, so it works on any
// QPainter, the software renderer's included. Nothing is drawn for a non-positive opacity.
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, double opacity, double radius,
                     double dy);

}  // namespace vessik::app
