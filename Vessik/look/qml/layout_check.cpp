/*
 * Hands each QML object that asks its own overflow flag, parented to it so both go together.
 */
#include "layout_check.hpp"

namespace vessik::app {

void LayoutCheckAttached::setMayOverflow(bool on) {
  if (on == mayOverflow_) return;
  mayOverflow_ = on;
  Q_EMIT mayOverflowChanged();
}

LayoutCheckAttached* LayoutCheck::qmlAttachedProperties(QObject* object) {
  return new LayoutCheckAttached(object);
}

}  // namespace vessik::app
