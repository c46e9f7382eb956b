#pragma once
// SHA-256 of a stream of chunks computed on a thread of its own, so that hashing one chunk
// overlaps reading and writing the next: a copy then costs the slower of hashing and I/O rather
// than their sum.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/sha256.hpp"

namespace vessik {

class BackgroundHasher {
 public:
  /// Starts the hashing thread. Never fails: when no thread can be made, every chunk is hashed
  /// on the caller's thread as it is added.
  BackgroundHasher();
  /// Waits for the chunk in hand, then ends the thread.
  ~BackgroundHasher();
  BackgroundHasher(const BackgroundHasher&) = delete;
  BackgroundHasher& operator=(const BackgroundHasher&) = delete;

  /// Starts a new digest, dropping any unfinished one (after its chunk in hand is done).
  void begin();
  /// Waits until the previous chunk is hashed, then hands this one over and returns. The bytes
  /// must stay untouched until the next add, wait or finish returns.
  void add(const void* bytes, std::size_t count);
  /// Waits until the previous chunk is hashed, then hashes this one on the caller's thread: for a
  /// file's last, short chunk, where handing it over would only add two thread switches.
  void addHere(const void* bytes, std::size_t count);
  /// Waits until the chunk in hand is hashed, so that its bytes may be reused.
  void wait();
  /// Waits for the last chunk; the digest of every chunk added since begin.
  Sha256Digest finish();

 private:
  void work();
  void waitLocked(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<Sha256> digest_;
  const void* bytes_ = nullptr;  // the chunk in hand, null when none
  std::size_t count_ = 0;
  bool ending_ = false;
  std::thread thread_;  // last: started once everything it uses is made
};

}  // namespace vessik
