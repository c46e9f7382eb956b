#pragma once
// Threads started for one piece of work and all joined when it ends, however it ends: a scope
// that starts helpers never leaves one running behind it.

#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/new_thread.hpp"

namespace vessik {

/// Calls work(k) for every k below parts at the same time: 0 on the caller, each other on a thread
/// of its own, or on the caller where none can be made. Returns once every call has ended; work
/// must not throw.
template <typename Work>
void partsAtOnce(std::size_t parts, const Work& work);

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

template <typename Work>
void partsAtOnce(std::size_t parts, const Work& work) {
  JoinedThreads threads;
  for (std::size_t k = 1; k < parts; ++k) {
    if (!threads.start([&work, k] { work(k); })) work(k);
  }
  if (parts > 0) work(0);
}

}  // namespace vessik
