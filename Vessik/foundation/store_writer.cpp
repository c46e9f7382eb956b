#include "Vessik/foundation/store_writer.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/owned_threads.hpp"

namespace vessik::app {

StoreWriter::StoreWriter(std::function<void(const std::string&)> write, std::string what)
    : write_(std::move(write)), what_(std::move(what)) {}

StoreWriter::~StoreWriter() { flush(); }

void StoreWriter::post(std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(bytes);
    if (running_) return;
    running_ = true;
  }
  try {
    // Not asked to stop early: writing what is pending is the whole point, and it is short.
    OwnedThreads::start("saving " + what_, [this] { drain(); });
  } catch (const std::system_error&) {
    drain();
  }
}

void StoreWriter::drain() {
  std::unique_lock lock(mutex_);
  while (pending_) {
    std::string bytes = std::move(*pending_);
    pending_.reset();
    lock.unlock();
    writeOne(bytes);
    lock.lock();
  }
  running_ = false;
  // Notified under the lock: once a waiter sees running_ false, this thread touches the writer
  // no more.
  idle_.notify_all();
}

void StoreWriter::writeOne(const std::string& bytes) {
  try {
    write_(bytes);
    std::lock_guard lock(mutex_);
    ++writes_;
  } catch (const std::exception& error) {
    logf("could not save {}: {}", what_, error.what());
  }
}

void StoreWriter::flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !running_; });
}

int StoreWriter::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

}  // namespace vessik::app
