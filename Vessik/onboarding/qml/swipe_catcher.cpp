#include "swipe_catcher.hpp"

#include <QWheelEvent>

namespace vessik::app {

SwipeCatcher::SwipeCatcher(QQuickItem* parent) : QQuickItem(parent) {
  setAcceptedMouseButtons(Qt::NoButton);
}

void SwipeCatcher::wheelEvent(QWheelEvent* event) {
  ScrollSample sample;
  sample.dx = event->pixelDelta().x();
  sample.dy = event->pixelDelta().y();
  // Only gesture devices report phases; their closing event may carry no delta at all and must
  // still end the gesture.
  sample.precise = !event->pixelDelta().isNull() || event->phase() == Qt::ScrollBegin ||
                   event->phase() == Qt::ScrollEnd;
  sample.momentum = event->phase() == Qt::ScrollMomentum;
  sample.inverted = event->inverted();
  switch (event->phase()) {
    case Qt::ScrollBegin:
      sample.phase = ScrollPhase::began;
      break;
    case Qt::ScrollUpdate:
      sample.phase = ScrollPhase::changed;
      break;
    case Qt::ScrollEnd:
      sample.phase = ScrollPhase::ended;
      break;
    default:
      sample.phase = ScrollPhase::none;
      break;
  }
  event->accept();
  if (const int step = tracker_.feed(sample)) Q_EMIT swiped(step);
}

}  // namespace vessik::app
