#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

#include "Vessik/onboarding/swipe_tracker.hpp"

namespace vessik::app {

// Catches every wheel event over it (none reaches the items below) and signals swiped(+1 or -1)
// for each horizontal two-finger swipe. A mouse wheel's lines never swipe.
class SwipeCatcher : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
 public:
  explicit SwipeCatcher(QQuickItem* parent = nullptr);

 Q_SIGNALS:
  void swiped(int step);

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  SwipeTracker tracker_;
};

}  // namespace vessik::app
