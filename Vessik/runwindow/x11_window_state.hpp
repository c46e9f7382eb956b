#pragma once
// X11 window-manager hints the Qt flags cannot give.

class QWindow;

namespace vessik::app {

/// Marks the window as shown on every desktop and skipped by the taskbar and the pager
/// (_NET_WM_STATE and _NET_WM_DESKTOP), before it is first mapped. Does nothing off X11.
void markStatusWindow(QWindow& window);

}  // namespace vessik::app
