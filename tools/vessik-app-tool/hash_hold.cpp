#include "hash_hold.hpp"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/sha256.hpp"

namespace vessik::app {

namespace {

struct Hold {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread::id mainThread;
  bool used = false;     // only the first worker hash is held
  bool holding = false;  // a worker waits now
  bool released = false;
  bool afterMain = false;
};

Hold& hold() {
  static auto* made = new Hold;  // never destroyed: reached from exit handlers and workers
  return *made;
}

void holdHere() {
  Hold& h = hold();
  std::unique_lock lock(h.mutex);
  if (std::this_thread::get_id() == h.mainThread || h.used) return;
  h.used = true;
  h.holding = true;
  h.changed.wait(lock, [&] { return h.released; });
  h.holding = false;
  if (h.afterMain) {
    logLine("hold-hash: a worker went on hashing after main returned");
    std::abort();
  }
}

void releaseHold(bool afterMain) {
  Hold& h = hold();
  std::unique_lock lock(h.mutex);
  if (h.released) return;
  h.released = true;
  h.afterMain = afterMain;
  h.changed.notify_all();
  // After main the worker is waited for, so the fault it reports cannot be outrun by the exit.
  if (afterMain && h.holding) h.changed.wait(lock, [] { return false; });
}

}  // namespace

void holdFirstWorkerHash() {
  hold().mainThread = std::this_thread::get_id();
  whenLeaving([] { releaseHold(false); });
  std::atexit([] { releaseHold(true); });
  setHashStartHook(holdHere);
}

}  // namespace vessik::app
