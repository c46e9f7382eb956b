#pragma once
// Background work that must give way to the window: the calling thread's CPU and I/O priority
// lowered, kept by every thread it starts afterwards.

namespace vessik {

/// The nice value of a thread lowered to the background.
inline constexpr int backgroundNice = 19;

/// Lowers the calling thread to the background: nice backgroundNice and the lowest level of the
/// best-effort I/O class. Threads it starts afterwards take both (Linux keeps them per thread).
/// An unprivileged thread cannot raise either again: call it only on a thread that ends with its
/// work, after loading any library its work needs (a load holds every other thread's). Never
/// fails: what the system refuses stays as it was.
void lowerThisThreadPriority();

/// The calling thread's nice value and I/O priority (class << 13 | level, as ioprio_get gives
/// it; 0 when never set), for tests.
struct ThreadPriority {
  int nice = 0;
  int io = 0;
};
ThreadPriority thisThreadPriority();

}  // namespace vessik
