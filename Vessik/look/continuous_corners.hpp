#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vessik::app {

// A rounded rectangle with continuous (curvature-smooth) corners: each corner eases in over
// about 1.5 × radius instead of a circular arc's hard join. The radius is clamped to half the
// shorter side. Every rounded shape of the kit is drawn through this one helper.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

}  // namespace vessik::app
