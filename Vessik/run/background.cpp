#include "Vessik/run/background.hpp"

#include <QCoreApplication>
#include <QThreadPool>

namespace vessik::app {

Background threadPool() {
  return [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
}

void GuiRelay::post(std::function<void()> action) {
  // Posting under the lock: once detach() has returned no event can reach a receiver that is
  // being destroyed, and Qt drops events still queued for a destroyed object.
  std::lock_guard lock(mutex_);
  if (receiver_ && QCoreApplication::instance())
    QMetaObject::invokeMethod(receiver_, std::move(action), Qt::QueuedConnection);
}

void GuiRelay::detach() {
  std::lock_guard lock(mutex_);
  receiver_ = nullptr;
}

}  // namespace vessik::app
