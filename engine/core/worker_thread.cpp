/*
 * Runs handed-over work through a queue guarded by mutex_. post() appends a piece, work() takes
 * pieces from the front on the thread and runs them unlocked, and wait() sleeps until the queue is
 * empty and no piece is in hand. Without a thread, post() runs the piece itself and the queue
 * stays empty.
 */
#include "engine/core/worker_thread.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/new_thread.hpp"

namespace vessik {

namespace {

void runLogged(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    logf("background work failed: {}", error.what());
  }
}

}  // namespace

WorkerThread::WorkerThread() {
  try {
    thread_ = newThread([this] { work(); });
  } catch (const std::system_error&) {
    // Work handed over then runs on the caller's thread.
  }
}

WorkerThread::~WorkerThread() {
  wait();
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  workArrived_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WorkerThread::post(std::function<void()> work) {
  if (!thread_.joinable()) {
    runLogged(work);
    return;
  }
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(work));
    // Read under the lock, so a thread about to sleep is either seen here or finds the new piece
    // in its own check.
    wake = threadWaits_;
  }
  if (wake) workArrived_.notify_one();
}

void WorkerThread::wait() {
  std::unique_lock lock(mutex_);
  ++ownersWaiting_;
  idleNow_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  --ownersWaiting_;
}

bool WorkerThread::idle() {
  std::lock_guard lock(mutex_);
  return waiting_.empty() && !busy_;
}

void WorkerThread::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    threadWaits_ = true;
    workArrived_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    threadWaits_ = false;
    if (waiting_.empty()) return;
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    // Covers the time between leaving the queue and finishing; without it wait() could return
    // while this piece still runs.
    busy_ = true;
    lock.unlock();
    runLogged(next);
    // What the work held goes here, off the owner's thread.
    next = nullptr;
    lock.lock();
    busy_ = false;
    if (ownersWaiting_ > 0 && waiting_.empty()) idleNow_.notify_all();
  }
}

}  // namespace vessik
