#pragma once
// The app's icon: the mascot's head, in the look a new user starts with, on a dark disc ringed in
// brass. The launcher's icon files and the windows' icon are both drawn here.

#include <QIcon>

class QPainter;

namespace vessik::app {

/// Paints the icon in the square from the painter's origin to (side, side). Nothing is drawn for
/// a side that is not a positive finite number. Leaves the painter's state as it found it.
void paintAppIcon(QPainter& painter, double side);

/// The icon as a QIcon drawn at whatever size is asked for.
QIcon appIcon();

}  // namespace vessik::app
