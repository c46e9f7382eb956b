#include "engine/core/background_hasher.hpp"

#include "engine/core/new_thread.hpp"

namespace vessik {

BackgroundHasher::BackgroundHasher() : digest_(std::make_unique<Sha256>()) {
  try {
    thread_ = newThread([this] { work(); });
  } catch (const std::system_error&) {
    // Only a speed-up: add hashes on the caller's thread instead.
  }
}

BackgroundHasher::~BackgroundHasher() {
  {
    std::unique_lock lock(mutex_);
    waitLocked(lock);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundHasher::waitLocked(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return bytes_ == nullptr; });
}

void BackgroundHasher::begin() {
  std::unique_lock lock(mutex_);
  waitLocked(lock);
  digest_ = std::make_unique<Sha256>();
}

void BackgroundHasher::add(const void* bytes, std::size_t count) {
  if (!thread_.joinable()) {
    digest_->update(bytes, count);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    waitLocked(lock);
    bytes_ = bytes;
    count_ = count;
  }
  changed_.notify_all();
}

void BackgroundHasher::addHere(const void* bytes, std::size_t count) {
  std::unique_lock lock(mutex_);
  waitLocked(lock);
  // The thread is idle until the next add, so the digest is the caller's meanwhile.
  digest_->update(bytes, count);
}

void BackgroundHasher::wait() {
  std::unique_lock lock(mutex_);
  waitLocked(lock);
}

Sha256Digest BackgroundHasher::finish() {
  std::unique_lock lock(mutex_);
  waitLocked(lock);
  return digest_->finish();
}

void BackgroundHasher::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return bytes_ != nullptr || ending_; });
    if (bytes_ == nullptr) return;
    // The chunk and the digest belong to this thread until bytes_ is cleared, so the hashing
    // itself runs without the lock.
    const void* bytes = bytes_;
    const std::size_t count = count_;
    Sha256* digest = digest_.get();
    lock.unlock();
    digest->update(bytes, count);
    lock.lock();
    bytes_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace vessik
