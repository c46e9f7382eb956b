#include "engine/core/owned_threads.hpp"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"
#include "engine/core/new_thread.hpp"

namespace vessik::OwnedThreads {

namespace {

struct Entry {
  std::string name;
  std::thread thread;
  std::function<void()> stop;  // taken (emptied) when called
  std::shared_ptr<std::atomic<bool>> asked = std::make_shared<std::atomic<bool>>(false);
  bool ended = false;
};

thread_local const std::atomic<bool>* askedHere = nullptr;

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

class Registry {
 public:
  static Registry& shared() {
    // Never destroyed: a thread left running by a process that ends without its exit handlers
    // still refers to it. The exit handler is only a net for programs that return from main
    // without ending their work first (test programs); it waits for whatever still runs.
    static Registry* registry = [] {
      // Made before the handler is registered, so torn down only after it has waited.
      fileOps();
      auto* made = new Registry;
      std::atexit([] {
        Registry& owner = shared();
        if (owner.live() == 0) return;
        const std::vector<std::string> names = owner.running();
        logf("the program ends with work still running ({}); stopping it and waiting",
             joined(names));
        owner.stopAll(std::chrono::hours(24 * 365));
      });
      ::pthread_atfork(nullptr, nullptr, [] { shared().forgetOthersAfterFork(); });
      return made;
    }();
    return *registry;
  }

  void start(std::string name, std::function<void()> body, std::function<void()> stop) {
    std::vector<std::thread> finished;
    std::function<void()> stopNow;
    std::exception_ptr refused;
    {
      std::lock_guard lock(mutex_);
      reap(finished);
      Entry& entry = entries_.emplace_back();
      entry.name = std::move(name);
      entry.stop = std::move(stop);
      try {
        // The entry stays in the list until its thread has ended and been joined.
        entry.thread = newThread(
            [this, entry = &entry, body = std::move(body), asked = entry.asked, name = entry.name] {
              askedHere = asked.get();
              try {
                body();
              } catch (const std::exception& error) {
                logf("{} ended with an error: {}", name, error.what());
              } catch (...) {
                logf("{} ended with an error", name);
              }
              askedHere = nullptr;
              {
                std::lock_guard lock(mutex_);
                entry->ended = true;
              }
              ended_.notify_all();
            });
      } catch (...) {
        entries_.pop_back();
        // Thrown once the threads reaped above are joined: a joinable thread let go ends the
        // process.
        refused = std::current_exception();
      }
      if (!refused && stopping_) stopNow = ask(entry);
    }
    for (std::thread& thread : finished) thread.join();
    if (refused) std::rethrow_exception(refused);
    if (stopNow) stopNow();
  }

  // The child of a fork has only the thread that forked: the other entries name threads that are
  // not there, whose stacks the child's next threads reuse, so that joining one would wait for a
  // thread of the child's own. Their handles are kept, never joined; no other thread exists to
  // hold the lock.
  void forgetOthersAfterFork() {
    static auto* forgotten = new std::vector<std::thread>;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (isCaller(*it)) {
        ++it;
        continue;
      }
      if (it->thread.joinable()) forgotten->push_back(std::move(it->thread));
      it = entries_.erase(it);
    }
  }

  std::vector<std::string> stopAll(std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    std::vector<std::function<void()>> stops;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (Entry& entry : entries_)
        if (!entry.ended && !isCaller(entry))
          if (auto stop = ask(entry)) stops.push_back(std::move(stop));
    }
    for (auto& stop : stops) stop();
    return wait(deadline);
  }

  void waitAll() { wait(std::nullopt); }

  int live() {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const Entry& entry : entries_) count += entry.ended ? 0 : 1;
    return count;
  }

  std::vector<std::string> running() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Entry& entry : entries_)
      if (!entry.ended) names.push_back(entry.name);
    return names;
  }

 private:
  static bool isCaller(const Entry& entry) {
    return entry.thread.get_id() == std::this_thread::get_id();
  }

  /// Marks entry asked and hands back its stop, if any, to be called outside the lock.
  static std::function<void()> ask(Entry& entry) {
    entry.asked->store(true);
    return std::exchange(entry.stop, nullptr);
  }

  void reap(std::vector<std::thread>& finished) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->ended) {
        finished.push_back(std::move(it->thread));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::vector<std::string> wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::vector<std::thread> finished;
    std::vector<std::string> left;
    {
      std::unique_lock lock(mutex_);
      auto allEnded = [this] {
        for (const Entry& entry : entries_)
          if (!entry.ended && !isCaller(entry)) return false;
        return true;
      };
      if (deadline)
        ended_.wait_until(lock, *deadline, allEnded);
      else
        ended_.wait(lock, allEnded);
      reap(finished);
      for (const Entry& entry : entries_)
        if (!entry.ended && !isCaller(entry)) left.push_back(entry.name);
    }
    // Ended threads are at their last line: joining them returns at once.
    for (std::thread& thread : finished) thread.join();
    return left;
  }

  std::mutex mutex_;
  std::condition_variable ended_;
  std::list<Entry> entries_;
  bool stopping_ = false;
};

}  // namespace

void start(std::string name, std::function<void()> body, std::function<void()> stop) {
  Registry::shared().start(std::move(name), std::move(body), std::move(stop));
}

bool startOrRunHere(std::string name, std::function<void()> body, std::function<void()> stop) {
  // Shared, so that the body is still at hand when the thread is refused.
  auto work = std::make_shared<std::function<void()>>(std::move(body));
  try {
    start(
        name, [work] { (*work)(); }, std::move(stop));
    return true;
  } catch (const std::system_error& error) {
    logf("{} runs on the caller's thread: {}", name, error.what());
  }
  try {
    (*work)();
  } catch (const std::exception& error) {
    logf("{} ended with an error: {}", name, error.what());
  } catch (...) {
    logf("{} ended with an error", name);
  }
  return false;
}

std::vector<std::string> stopAll(std::chrono::milliseconds budget) {
  return Registry::shared().stopAll(budget);
}

void waitAll() { Registry::shared().waitAll(); }

int live() { return Registry::shared().live(); }

bool stopAsked() { return askedHere && askedHere->load(); }

}  // namespace vessik::OwnedThreads
