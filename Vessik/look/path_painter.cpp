/*
 * Replays the path elements in order on a QPainterPath, so a line or curve starts where the
 * element before it ended; a quad gives its control point before its end.
 */
#include "path_painter.hpp"

namespace vessik::app {

QPainterPath toPainterPath(const PathData& path) {
  QPainterPath out;
  for (const PathElement& e : path.elements) {
    switch (e.kind) {
      case PathElement::Kind::move:
        out.moveTo(e.x, e.y);
        break;
      case PathElement::Kind::line:
        out.lineTo(e.x, e.y);
        break;
      case PathElement::Kind::quad:
        out.quadTo(e.cx, e.cy, e.x, e.y);
        break;
      case PathElement::Kind::close:
        out.closeSubpath();
        break;
    }
  }
  return out;
}

}  // namespace vessik::app
