#include "continuous_corners.hpp"

#include <algorithm>

namespace vessik::app {

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  if (!rect.isValid()) return path;
  const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  if (r <= 0) {
    path.addRect(rect);
    return path;
  }
  // Each corner starts k·r from the vertex and bends with one cubic whose handles sit
  // on the edges, which keeps the curvature from jumping where straight edge meets corner.
  const double k = std::min(1.28, std::min(rect.width(), rect.height()) / (2 * r));
  const double e = k * r;    // where the corner starts along each edge
  const double h = 0.6 * e;  // handle reach toward the vertex
  const double l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
  path.moveTo(l + e, t);
  path.lineTo(rr - e, t);
  path.cubicTo(rr - e + h, t, rr, t + e - h, rr, t + e);
  path.lineTo(rr, b - e);
  path.cubicTo(rr, b - e + h, rr - e + h, b, rr - e, b);
  path.lineTo(l + e, b);
  path.cubicTo(l + e - h, b, l, b - e + h, l, b - e);
  path.lineTo(l, t + e);
  path.cubicTo(l, t + e - h, l + e - h, t, l + e, t);
  path.closeSubpath();
  return path;
}

}  // namespace vessik::app
