#pragma once
// An accessible interface of ClipMouse's own: QML of this Qt version has no named custom actions,
// so the layer answers as a button with a press action and a "Quick Look" action.

namespace vessik::app {

/// Installs the interface factory once; ClipMouse does so when the first one is made.
void installClipMouseAccessible();

}  // namespace vessik::app
