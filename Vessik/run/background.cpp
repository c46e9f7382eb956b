#include "Vessik/run/background.hpp"

#include <QCoreApplication>

#include "engine/core/owned_threads.hpp"

namespace vessik::app {

Background threadPool(std::string name) {
  return [name = std::move(name)](std::function<void()> work) {
    // A refused thread costs the window its time, never the work.
    OwnedThreads::startOrRunHere(name, std::move(work));
  };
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
  // Drops posted from now on never run: nothing stays counted.
  pending_ = 0;
}

void runCounted(const std::shared_ptr<GuiRelay>& relay, const Background& where,
                std::function<void()> work, std::string name) {
  {
    std::lock_guard lock(relay->mutex_);
    if (relay->receiver_) ++relay->pending_;
  }
  // The count drops through the relay too: calls from one thread run in the order posted, so
  // it drops only after the work's own answers have run.
  auto counted = [relay, work = std::move(work)] {
    // Dropped on the way out, so work that throws is not counted for good.
    struct Drop {
      const std::shared_ptr<GuiRelay>& relay;
      ~Drop() {
        relay->post([relay = relay] {
          if (relay->pending_ > 0) --relay->pending_;  // none left once detached
        });
      }
    } drop{relay};
    work();
  };
  if (where)
    where(std::move(counted));
  else
    OwnedThreads::startOrRunHere(std::move(name), std::move(counted));
}

}  // namespace vessik::app
