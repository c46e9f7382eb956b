#pragma once
// The memory card's outline and body: a rounded card with its top-right corner cut.

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace vessik::app {

// The card outline stretched to `rect`'s size (each axis on its own), from the origin: the
// rectangle's position is not added. The outline is parsed afresh on each call.
QPainterPath cardOutline(const QRectF& rect);

// The card body at `width` × `height`: the outline filled with the card colour and stroked with
// its edge, 1 wide, centred on the outline.
void paintCardBody(QPainter& painter, double width, double height);

}  // namespace vessik::app
