#include "continuous_corners.hpp"

#include <algorithm>
#include <cmath>

namespace vessik::app {
namespace {

// How far along each edge a corner of radius r starts, and how far its handles reach.
struct Corner {
  double extent;
  double handle;
};

Corner corner(double radius, double shorter) {
  const double limit = shorter / 2;
  const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, limit) : 0.0;
  // The corner reaches 1.28 r along each edge (no more than half the side); the handles sit on
  // the edges, which keeps the curvature from jumping where edge meets corner.
  const double extent = std::min(1.28 * r, limit);
  return {extent, 0.6 * extent};
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  return continuousRoundedRect(rect, radius, radius, radius, radius);
}

QPainterPath continuousRoundedRect(const QRectF& rect, double topLeft, double topRight,
                                   double bottomRight, double bottomLeft) {
  QPainterPath path;
  if (!rect.isValid()) return path;
  const double shorter = std::min(rect.width(), rect.height());
  const Corner tl = corner(topLeft, shorter), tr = corner(topRight, shorter);
  const Corner br = corner(bottomRight, shorter), bl = corner(bottomLeft, shorter);
  const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  path.moveTo(l + tl.extent, t);
  path.lineTo(r - tr.extent, t);
  if (tr.extent > 0) {
    path.cubicTo(r - tr.extent + tr.handle, t, r, t + tr.extent - tr.handle, r, t + tr.extent);
  }
  path.lineTo(r, b - br.extent);
  if (br.extent > 0) {
    path.cubicTo(r, b - br.extent + br.handle, r - br.extent + br.handle, b, r - br.extent, b);
  }
  path.lineTo(l + bl.extent, b);
  if (bl.extent > 0) {
    path.cubicTo(l + bl.extent - bl.handle, b, l, b - bl.extent + bl.handle, l, b - bl.extent);
  }
  path.lineTo(l, t + tl.extent);
  if (tl.extent > 0) {
    path.cubicTo(l, t + tl.extent - tl.handle, l + tl.extent - tl.handle, t, l + tl.extent, t);
  }
  path.closeSubpath();
  return path;
}

}  // namespace vessik::app
