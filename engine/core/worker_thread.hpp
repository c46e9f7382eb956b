#pragma once
// A thread that lives as long as its owner and runs the work handed to it, one piece at a time in
// the order handed over: work that comes back batch after batch then costs no thread start and
// end each time, and its owner stops it by going.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vessik {

class WorkerThread {
 public:
  /// Starts the thread. Never fails: when no thread can be made, each piece of work runs on the
  /// caller's thread as it is handed over.
  WorkerThread();
  /// Waits until the work handed over has run, then ends the thread.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  /// Hands work over and returns at once (without a thread, once it has run here). An exception
  /// leaving work is logged and ends only that piece.
  void post(std::function<void()> work);
  /// Waits until every piece of work handed over so far has run.
  void wait();
  /// Whether every piece of work handed over so far has run; never waits.
  bool idle();
  /// Whether the work runs on a thread of its own (false: on the caller's, as it is handed over).
  bool threaded() const { return thread_.joinable(); }

 private:
  void work();

  // Each side is woken only when it waits, and the owner only once every piece has run: a run
  // hands pieces over batch after batch, and a wake-up nobody waits for still costs a switch.
  std::mutex mutex_;
  std::condition_variable workArrived_;
  std::condition_variable idleNow_;
  std::deque<std::function<void()>> waiting_;
  bool busy_ = false;  // a piece is in hand
  bool threadWaits_ = false;
  int ownersWaiting_ = 0;
  bool ending_ = false;
  std::thread thread_;  // last: started once everything it uses is made
};

}  // namespace vessik
