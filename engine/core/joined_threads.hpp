#pragma once
// Threads started for one piece of work and all joined when it ends, however it ends: a scope
// that starts helpers never leaves one running behind it.

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/new_thread.hpp"

namespace vessik {

class JoinedThreads {
 public:
  JoinedThreads() = default;
  ~JoinedThreads() { join(); }
  JoinedThreads(const JoinedThreads&) = delete;
  JoinedThreads& operator=(const JoinedThreads&) = delete;

  /// Runs work on a thread of its own; false, with nothing started, when no thread can be made.
  template <typename Work>
  bool start(Work&& work) {
    try {
      threads_.push_back(newThread(std::forward<Work>(work)));
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  /// Waits for every thread started so far.
  void join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace vessik
