/*
 * Asks sourceOf_ where each drag enter, move or drop came from and swallows the event when the
 * answer is a ClipMouse; other events go on to the base filter.
 */
#include "own_drop_filter.hpp"

#include <QDropEvent>

#include "clip_mouse.hpp"

namespace vessik::app {

OwnDropFilter::OwnDropFilter(std::function<QObject*(const QDropEvent&)> sourceOf, QObject* parent)
    : QObject(parent), sourceOf_(std::move(sourceOf)) {
  if (!sourceOf_) sourceOf_ = [](const QDropEvent& event) { return event.source(); };
}

bool OwnDropFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // Enter and move events derive from QDropEvent, so one cast serves all three.
      auto* drop = static_cast<QDropEvent*>(event);
      if (qobject_cast<ClipMouse*>(sourceOf_(*drop))) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vessik::app
