#pragma once
// Work that blocks (the assistant, the describer, the review checks) runs away from the GUI
// thread, on threads the process owns (engine/core/owned_threads.hpp): leaving the program asks
// them to stop and waits for them. Their results come back to the GUI thread by queued calls
// through a relay that drops them once their receiver is gone.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vessik::app {

/// Runs work somewhere off the GUI thread. Tests give a queue they run by hand.
using Background = std::function<void(std::function<void()> work)>;

/// Runs each piece of work on an owned thread of its own, named name, so that leaving the program
/// waits for it. Long work checks OwnedThreads::stopAsked() between its steps.
Background threadPool(std::string name = "background work");

/// Carries calls from any thread to a receiver on the GUI thread, in the order they were posted.
class GuiRelay {
 public:
  explicit GuiRelay(QObject* receiver) : receiver_(receiver) {}
  /// Queues action on the receiver's thread; dropped once the relay is detached, and when the
  /// process has no application (gone at shut-down) to run it.
  void post(std::function<void()> action);
  /// No call goes through after this returns. The receiver calls it when it goes.
  void detach();
  /// Work started by runCounted whose calls through this relay have not all run yet.
  int pending() const { return pending_; }

 private:
  friend void runCounted(const std::shared_ptr<GuiRelay>& relay, const Background& where,
                         std::function<void()> work, std::string name);
  std::mutex mutex_;
  QObject* receiver_;
  std::atomic<int> pending_ = 0;
};

/// Runs work through where, or on a new owned thread of its own named name when where is empty,
/// and counts it in relay's pending() from this call until every call work posted through relay
/// has run, work has thrown, or the relay is detached. Call it on the GUI thread.
void runCounted(const std::shared_ptr<GuiRelay>& relay, const Background& where,
                std::function<void()> work, std::string name = "background work");

}  // namespace vessik::app
