#pragma once
// Writes a stream of chunks to one open file on a thread of its own, so that the copies of a file
// are written at the same time and while the next chunk is read, instead of one after the other.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace vessik {

/// Writes all count bytes at offset of the open file, going on after a short or interrupted
/// write. 0 when every byte was written, else the errno of the write that failed (EIO for one
/// that wrote nothing).
int writeAllAt(int fd, const void* bytes, std::size_t count, off_t offset);

class BackgroundWriter {
 public:
  /// Starts the writing thread. Never fails: when no thread can be made, every chunk is written
  /// on the caller's thread as it is added.
  BackgroundWriter();
  /// Waits for the chunk in hand, then ends the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  /// Waits until the previous chunk is written, then hands this one over and returns: its bytes
  /// are written whole at offset of the file, and their write-out to the drive is started. The
  /// bytes and the file must stay as they are until the next add or wait returns. After a failed
  /// write, chunks are passed over until the next wait.
  void add(int handle, const void* bytes, std::size_t count, off_t offset);
  /// Waits until the chunk in hand is written; 0, or the errno of the first write that failed
  /// since the last wait (which then counts as seen).
  int wait();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  int handle_ = -1;
  const void* bytes_ = nullptr;  // the chunk in hand, null when none
  std::size_t count_ = 0;
  off_t offset_ = 0;
  int error_ = 0;
  bool ending_ = false;
  std::thread thread_;  // last: started once everything it uses is made
};

}  // namespace vessik
