// The process's run threads: started, counted, stopped and waited for.

#include "engine/backup/run/run_threads.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/core/owned_threads.hpp"

namespace vessik {

namespace {

struct LiveRun {
  std::shared_ptr<RunControl> control;
  std::thread::id thread;  // set once the thread runs
};

/// The runs among the process's owned threads: they can be stopped and waited for apart from
/// the rest of its work.
class Registry {
 public:
  static Registry& shared() {
    // Never destroyed: a run thread may still be winding down while static objects go away. Its
    // exit handler is a net for programs that return from main without ending their work.
    static Registry* registry = [] {
      // Objects the run threads reach must be made before the exit handler is registered, so
      // that they are torn down only after it has waited for the threads.
      fileOps();
      Manifest::folderLock("/");
      auto* made = new Registry;
      std::atexit([] { shared().stopAll(); });
      return made;
    }();
    return *registry;
  }

  void start(std::shared_ptr<RunControl> control, std::function<void()> body) {
    std::list<LiveRun>::iterator run;
    {
      std::lock_guard lock(mutex_);
      run = runs_.insert(runs_.end(), LiveRun{control, {}});
    }
    auto wrapped = [this, run, body = std::move(body)] {
      ::pthread_setname_np(::pthread_self(), "vessik-run");
      {
        std::lock_guard lock(mutex_);
        run->thread = std::this_thread::get_id();
      }
      struct Ended {
        Registry& registry;
        std::list<LiveRun>::iterator run;
        ~Ended() {
          {
            std::lock_guard lock(registry.mutex_);
            registry.runs_.erase(run);
          }
          registry.ended_.notify_all();
        }
      } ended{*this, run};
      body();
    };
    try {
      OwnedThreads::start("a run", std::move(wrapped), [control] { control->stop(); });
    } catch (const std::system_error& error) {
      {
        std::lock_guard lock(mutex_);
        runs_.erase(run);
      }
      if (isThreadRefusal(error)) throw threadRefusedError("the run");
      throw;
    }
  }

  void stopAll() {
    std::vector<std::shared_ptr<RunControl>> controls;
    {
      std::lock_guard lock(mutex_);
      for (const LiveRun& run : runs_) controls.push_back(run.control);
    }
    for (const auto& control : controls) control->stop();
    waitAll();
  }

  void waitAll() {
    std::unique_lock lock(mutex_);
    // A run that asks to wait for itself is left to end on its own.
    ended_.wait(lock, [this] {
      for (const LiveRun& run : runs_)
        if (run.thread != std::this_thread::get_id()) return false;
      return true;
    });
  }

  int live() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(runs_.size());
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::list<LiveRun> runs_;
};

}  // namespace

void RunThreads::start(std::shared_ptr<RunControl> control, std::function<void()> body) {
  Registry::shared().start(std::move(control), std::move(body));
}

void RunThreads::stopAll() { Registry::shared().stopAll(); }

void RunThreads::waitAll() { Registry::shared().waitAll(); }

int RunThreads::live() { return Registry::shared().live(); }

}  // namespace vessik
