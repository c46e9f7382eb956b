/*
 * Watches for the window that the item sits in and, whenever that window becomes visible, queues a
 * call to bring(). That call collects the geometry of the screens and of the app's other top-level
 * windows, lets placeWindow() choose a position, and then raises and activates the window.
 */
#include "Vessik/app/bring_to_front.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>

#include "Vessik/library/window_placement.hpp"

namespace vessik::app {

namespace {

PlacementRect rectOf(const QRect& rect) {
  return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

// A null screen, or one no longer listed, gives nullopt instead of -1.
std::optional<int> indexOf(const QList<QScreen*>& screens, const QScreen* screen) {
  const qsizetype at = screens.indexOf(const_cast<QScreen*>(screen));
  return at < 0 ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

/// Brings window forward after the event loop has shown it, as a window opened by a command is.
void bringLater(QWindow* window) {
  // The queued call may run after the window is gone; the guard is then null and bring() returns
  // at once.
  QMetaObject::invokeMethod(
      window, [guard = QPointer<QWindow>(window)] { BringToFront::bring(guard); },
      Qt::QueuedConnection);
}

}  // namespace

BringToFront::BringToFront(QQuickItem* parent) : QQuickItem(parent) {}

void BringToFront::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemSceneChange) return;
  // The item may have moved to another window, or to none, so the old window must stop triggering
  // it.
  disconnect(shown_);
  QQuickWindow* window = value.window;
  if (!window) return;
  // Every time the window is shown again, not only the first.
  shown_ = connect(window, &QWindow::visibleChanged, this, [window](bool visible) {
    if (visible) bringLater(window);
  });
  // A window already visible sends no signal for it, so this case is handled directly.
  if (window->isVisible()) bringLater(window);
}

void BringToFront::bring(QWindow* window) {
  if (!window) return;
  const QList<QScreen*> screens = QGuiApplication::screens();
  std::vector<PlacementRect> available;
  for (const QScreen* screen : screens) available.push_back(rectOf(screen->availableGeometry()));
  std::vector<PlacedWindow> others;
  for (QWindow* other : QGuiApplication::topLevelWindows()) {
    if (other == window) continue;
    others.push_back(
        {rectOf(other->frameGeometry()), indexOf(screens, other->screen()), other->isVisible()});
  }
  const Placement place =
      placeWindow(rectOf(window->frameGeometry()), indexOf(screens, window->screen()), others,
                  available, indexOf(screens, QGuiApplication::primaryScreen()));
  // The index refers to the screens list read above, which has the same order as available.
  // Without a full placement the window stays where it is but is still raised.
  if (place.screen && place.x && place.y) {
    window->setScreen(screens[*place.screen]);
    window->setPosition(static_cast<int>(*place.x), static_cast<int>(*place.y));
  }
  window->raise();
  window->requestActivate();
}

}  // namespace vessik::app
