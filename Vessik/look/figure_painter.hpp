#pragma once
// The drawn mascot on any QPainter: the six groups of the figure (body, right arm, head, hair,
// hat, face) from fixed outlines in a 120 × 160 box, scaled to the width asked for.

#include <QPainter>
#include <QString>

#include "Vessik/foundation/vessik_look.hpp"

namespace vessik::app {

// What the figure is doing at one moment; the whole-figure motions (jump, pop, walk,
// breathing) are applied by whoever places the figure.
struct FigurePose {
  bool asleep = false;
  double armAngle = 0;  // degrees about the shoulder; −160 is the full salute
  double tipAngle = 0;  // the hat tip: degrees about the crown of the head
  double tipX = 0;      // view-box units
  double tipY = 0;
};

inline constexpr double kSaluteAngle = -160.0;

// Paints the figure with its top-left corner at the painter's origin, `width` wide and
// width × 4 / 3 high. Nothing is drawn for a width that is not a positive finite number.
void paintFigure(QPainter& painter, const VessikLook& look, const FigurePose& pose, double width);

// Paints only the head groups (head, hair, hat, face) of the figure standing at rest, placed as
// paintFigure places them in the same frame. Same size rule.
void paintFigureHead(QPainter& painter, const VessikLook& look, double width);

// The figure's accessibility label.
QString figureAccessibleLabel(const VessikLook& look, bool asleep);

}  // namespace vessik::app
