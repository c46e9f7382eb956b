#include "engine/core/background_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/new_thread.hpp"

namespace vessik {

int writeAllAt(int fd, const void* bytes, std::size_t count, off_t offset) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, next, count, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    next += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

BackgroundWriter::BackgroundWriter() {
  try {
    thread_ = newThread([this] { work(); });
  } catch (const std::system_error&) {
    // Only a speed-up: add writes on the caller's thread instead.
  }
}

BackgroundWriter::~BackgroundWriter() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return bytes_ == nullptr; });
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::add(int handle, const void* bytes, std::size_t count, off_t offset) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return bytes_ == nullptr; });
    if (error_ != 0) return;
    if (!thread_.joinable()) {
      error_ = writeAllAt(handle, bytes, count, offset);
      if (error_ == 0)
        ::sync_file_range(handle, offset, static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
      return;
    }
    handle_ = handle;
    bytes_ = bytes;
    count_ = count;
    offset_ = offset;
  }
  changed_.notify_all();
}

int BackgroundWriter::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return bytes_ == nullptr; });
  const int error = error_;
  error_ = 0;
  return error;
}

void BackgroundWriter::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return bytes_ != nullptr || ending_; });
    if (bytes_ == nullptr) return;
    // The chunk belongs to this thread until bytes_ is cleared, so the writing runs unlocked.
    const int handle = handle_;
    const auto* bytes = static_cast<const unsigned char*>(bytes_);
    const std::size_t count = count_;
    const off_t offset = offset_;
    lock.unlock();
    const int error = writeAllAt(handle, bytes, count, offset);
    // Start writing the chunk out now, so that a later sync finds little left to wait for and
    // dirty pages never pile up.
    if (error == 0)
      ::sync_file_range(handle, offset, static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
    lock.lock();
    if (error_ == 0) error_ = error;
    bytes_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace vessik
