/*
 * Passes a payload to a blocking QDrag, or to the starter last set in its place. The choice is
 * read on each call to current(), so a change applies from the next call on.
 */
#include "Vessik/library/drag_starter.hpp"

#include <QDrag>
#include <QPixmap>

namespace vessik::app {

namespace {

DragStarter* chosen = nullptr;

}  // namespace

DragStarter& DragStarter::current() {
  static QDragStarter real;
  return chosen ? *chosen : real;
}

void DragStarter::setCurrent(DragStarter* starter) { chosen = starter; }

void QDragStarter::start(QObject* source, const DragPayload& payload) {
  auto* drag = new QDrag(source);  // QDrag deletes itself after exec through its parent
  // QDrag takes ownership of the data, hence the release.
  drag->setMimeData(payload.mimeData().release());
  if (!payload.picture.isNull()) {
    drag->setPixmap(QPixmap::fromImage(payload.picture));
    drag->setHotSpot(payload.hotSpot);
  }
  drag->exec(payload.actions, payload.defaultAction);
  drag->deleteLater();
}

}  // namespace vessik::app
