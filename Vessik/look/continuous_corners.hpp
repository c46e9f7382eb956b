#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vessik::app {

// A rounded rectangle with continuous (curvature-smooth) corners: each corner eases in over
// about 1.28 × its radius instead of a circular arc's hard join. Radii are clamped to half the
// shorter side. Every rounded shape of the kit is drawn through this one helper.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// The same with a radius per corner: top left, top right, bottom right, bottom left.
QPainterPath continuousRoundedRect(const QRectF& rect, double topLeft, double topRight,
                                   double bottomRight, double bottomLeft);

}  // namespace vessik::app
