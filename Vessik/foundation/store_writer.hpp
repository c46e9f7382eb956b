#pragma once
// Writes one store file away from the caller's thread. Bytes handed over while a write runs wait
// for it; only the newest of them is written next, since each holds the whole file. The writes run
// on an owned thread started when there is something to write and ending when there is nothing
// left, so leaving the program waits for a pending write instead of dropping it.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vessik::app {

class StoreWriter {
 public:
  /// write puts the whole file in place and throws std::exception on failure; it runs on the
  /// writer's thread, one call at a time. what names the file in the failure's log line ("could
  /// not save <what>: <error>").
  StoreWriter(std::function<void(const std::string& bytes)> write, std::string what);
  /// Waits for the pending write, then for the thread to have let go of the writer.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  /// Hands bytes over and returns without waiting; they replace bytes not yet being written.
  /// When the system refuses a thread, writes them on the caller's thread instead.
  void post(std::string bytes);
  /// Returns once everything handed over has been written or has failed (and been logged).
  void flush();
  /// Writes that succeeded so far.
  int writes() const;

 private:
  void drain();
  void writeOne(const std::string& bytes);

  std::function<void(const std::string&)> write_;
  std::string what_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::optional<std::string> pending_;
  bool running_ = false;  // a thread is draining, or is about to
  int writes_ = 0;
};

}  // namespace vessik::app
