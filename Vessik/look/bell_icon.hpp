#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

namespace vessik::app {

// The small desk bell: knob and dome in `dome`, the base plate in `base`, laid out in a 48 × 42
// design box stretched to `size` (each axis on its own). Draws nothing for an empty or
// non-finite size. Leaves the painter's state as it found it.
void paintBellIcon(QPainter& painter, const QSizeF& size, const QColor& dome, const QColor& base);

}  // namespace vessik::app
