#include "engine/core/lock_wait.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace vessik {

namespace {

thread_local LockWaitListener* listening = nullptr;

/// The threads waiting in lockListening for one mutex, in the order they came.
struct Turns {
  std::deque<const void*> waiting;  // each waiter's mark
  std::condition_variable changed;  // the first one left
};
std::mutex turnsLock;
std::unordered_map<const std::mutex*, Turns> turnsOf;  // while a thread waits for the mutex

/// The pid a holder's note names ("process 12 …"), when it names one.
std::optional<int> pidInNote(const std::string& note) {
  int pid = 0;
  if (std::sscanf(note.c_str(), "process %d", &pid) == 1 && pid > 0) return pid;
  return std::nullopt;
}

/// The process holding a flock on the file of st, from the system's lock table: a line
/// "<n>: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> …" (a waiter's line has "->").
std::optional<int> pidInLockTable(const struct stat& st) {
  std::ifstream table("/proc/locks");
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  for (std::string line; std::getline(table, line);) {
    if (line.find("->") != std::string::npos || line.find("FLOCK") == std::string::npos) continue;
    std::istringstream words(line);
    std::string number, kind, advisory, access, device;
    int pid = 0;
    if (!(words >> number >> kind >> advisory >> access >> pid >> device)) continue;
    if (device == wanted && pid > 0) return pid;
  }
  return std::nullopt;
}

std::string programOf(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

ListeningToLockWaits::ListeningToLockWaits(LockWaitListener& listener) : before_(listening) {
  listening = &listener;
}

ListeningToLockWaits::~ListeningToLockWaits() { listening = before_; }

LockWaitListener* ListeningToLockWaits::current() { return listening; }

std::chrono::milliseconds LockWaitPauses::next() {
  const std::chrono::milliseconds now = pause_;
  pause_ = std::min(pause_ * 2, std::chrono::milliseconds(100));
  return now;
}

std::unique_lock<std::mutex> lockListening(std::mutex& mutex, const LockWait& wait) {
  LockWaitListener* listener = listening;
  std::unique_lock turns(turnsLock);
  Turns& line = turnsOf[&mutex];
  std::unique_lock lock(mutex, std::defer_lock);
  // Free and nobody waiting: taken at once. A thread that comes while others wait goes behind
  // them, even when the mutex is free at that moment (the first in line is about to take it).
  if (line.waiting.empty() && lock.try_lock()) {
    turnsOf.erase(&mutex);
    return lock;
  }
  const char mark = 0;
  line.waiting.push_back(&mark);
  const auto first = [&] { return line.waiting.front() == &mark; };
  const auto leave = [&] {  // under turnsLock
    line.waiting.erase(std::find(line.waiting.begin(), line.waiting.end(), &mark));
    line.changed.notify_all();
    if (line.waiting.empty()) turnsOf.erase(&mutex);
  };
  if (!listener) {
    line.changed.wait(turns, first);
    turns.unlock();
    lock.lock();
    turns.lock();
    leave();
    return lock;
  }
  turns.unlock();
  listener->lockWaitBegins(wait);
  LockWaitPauses pauses;
  try {
    for (;;) {
      {
        const std::lock_guard inLine(turnsLock);
        if (first() && lock.try_lock()) {
          leave();
          break;
        }
      }
      listener->pauseOrStop(pauses.next());
    }
  } catch (...) {
    {
      const std::lock_guard inLine(turnsLock);
      leave();
    }
    listener->lockWaitEnds(wait);
    throw;
  }
  listener->lockWaitEnds(wait);
  return lock;
}

LockWait lockHolderOf(int fd, const std::filesystem::path& writing) {
  LockWait wait;
  wait.writing = writing;
  char text[256];
  const ssize_t n = ::pread(fd, text, sizeof text, 0);
  if (n > 0) wait.note.assign(text, static_cast<std::size_t>(n));
  wait.pid = pidInNote(wait.note);
  struct stat st {};
  if (!wait.pid && ::fstat(fd, &st) == 0) wait.pid = pidInLockTable(st);
  if (wait.pid) wait.program = programOf(*wait.pid);
  return wait;
}

}  // namespace vessik
