/*
 * Lowers and reads the calling thread's CPU and I/O priority, using raw system calls for the I/O
 * part.
 */
#include "engine/core/thread_priority.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vessik {

namespace {

// From the kernel's ioprio.h, which glibc does not wrap.
constexpr int ioprioWhoProcess = 1;
constexpr int ioprioClassBestEffort = 2;
// The class sits above the level: 2 << 13 | 7 is 16391, the value handed to ioprio_set.
constexpr int ioprioClassShift = 13;
constexpr int ioprioLowestLevel = 7;

}  // namespace

void lowerThisThreadPriority() {
  // Linux takes a thread id under PRIO_PROCESS, so the process's other threads keep their
  // priority.
  const auto self = static_cast<id_t>(gettid());
  ::setpriority(PRIO_PROCESS, self, backgroundNice);
  ::syscall(SYS_ioprio_set, ioprioWhoProcess, static_cast<int>(self),
            ioprioClassBestEffort << ioprioClassShift | ioprioLowestLevel);
}

ThreadPriority thisThreadPriority() {
  const auto self = static_cast<id_t>(gettid());
  ThreadPriority priority;
  errno = 0;
  priority.nice = ::getpriority(PRIO_PROCESS, self);
  const long io = ::syscall(SYS_ioprio_get, ioprioWhoProcess, static_cast<int>(self));
  priority.io = io < 0 ? 0 : static_cast<int>(io);
  return priority;
}

}  // namespace vessik
