#include "engine/backup/run/run_threads.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"
#include "engine/core/sha256.hpp"

namespace vessik {

namespace {

struct RunThread {
  std::thread thread;
  std::shared_ptr<RunControl> control;
  std::shared_ptr<std::atomic<bool>> done;
};

class Registry {
 public:
  static Registry& shared() {
    // Never destroyed: a run thread may still be winding down while static objects go away, so
    // the registry must outlive them all. Its exit handler waits for the threads instead.
    static Registry* registry = [] {
      // Objects the run threads reach must be made before the exit handler is registered, so
      // that they are torn down only after it has waited for the threads.
      fileOps();
      Manifest::folderLock("/");
      // OpenSSL registers its own exit-time cleanup on first use; hashing once here puts that
      // cleanup after the wait for the run threads, which still hash while they wind down.
      sha256Hex("");
      auto* made = new Registry;
      std::atexit([] { shared().stopAll(); });
      return made;
    }();
    return *registry;
  }

  void start(std::shared_ptr<RunControl> control, std::function<void()> body) {
    std::vector<std::thread> ended;
    std::lock_guard lock(mutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (it->done->load()) {
        ended.push_back(std::move(it->thread));
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& thread : ended) thread.join();  // already at their end: returns at once

    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), done] {
      body();
      done->store(true);
    });
    ::pthread_setname_np(thread.native_handle(), "vessik-run");
    threads_.push_back(RunThread{std::move(thread), std::move(control), std::move(done)});
  }

  void stopAll() { joinAll(true); }
  void waitAll() { joinAll(false); }

  int live() {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& run : threads_) count += run.done->load() ? 0 : 1;
    return count;
  }

 private:
  void joinAll(bool stopping) {
    std::list<RunThread> running;
    {
      std::lock_guard lock(mutex_);
      running.swap(threads_);
    }
    if (stopping) {
      for (auto& run : running) run.control->stop();
    }
    for (auto& run : running) {
      if (run.thread.get_id() == std::this_thread::get_id()) {
        logLine("a run asked to wait for itself; it is left to end on its own");
        run.thread.detach();
        continue;
      }
      run.thread.join();
    }
  }

  std::mutex mutex_;
  std::list<RunThread> threads_;
};

}  // namespace

void RunThreads::start(std::shared_ptr<RunControl> control, std::function<void()> body) {
  Registry::shared().start(std::move(control), std::move(body));
}

void RunThreads::stopAll() { Registry::shared().stopAll(); }

void RunThreads::waitAll() { Registry::shared().waitAll(); }

int RunThreads::live() { return Registry::shared().live(); }

}  // namespace vessik
