#pragma once
// The sorted view's mouse inputs: --mouse plays a sequence of pointer steps in virtual time,
// --tray-fan prints the tray's fan; a drag started meanwhile is printed, never run.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace vessik::app::snapshot {

/// Steps separated by spaces: "down:X,Y[:shift]", "move:X,Y", "up:X,Y", "wait:MS", "enter",
/// "leave", "deactivate", "activate" (window points, fractions allowed). "enter" and "leave" move
/// the pointer onto the scene's first ClipMouse and off the window. A drag prints
/// `drag: {"formats", "uris", "actions", "pixmap", "hotSpot"}`. False with error on a bad step.
bool playMouse(QQuickWindow& window, QQuickItem* scene, const QString& steps, QString& error);

/// "angle dx dy" per thumbnail, then "badge N".
int printTrayFan(int count);

}  // namespace vessik::app::snapshot
