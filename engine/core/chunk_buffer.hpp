#pragma once
// The buffer of one chunk of a copy or a read-back. A large one is mapped from the system and
// given back to it when the buffer goes: megabyte blocks from malloc raise its mapping threshold
// and are then kept in its arenas once freed (one arena per thread that held one), so the
// resident memory of a long job would grow with every thread that ever held a chunk instead of
// staying with the chunks in flight. A small one (a small file's) comes from malloc, which reuses
// it without a system call.

#include <cstddef>

namespace vessik {

class ChunkBuffer {
 public:
  ChunkBuffer() = default;
  /// Throws std::bad_alloc when the system has no room for size bytes. A large buffer's pages are
  /// resident once first written: one larger than what passes through it costs only what does.
  explicit ChunkBuffer(std::size_t size);
  ~ChunkBuffer();
  ChunkBuffer(ChunkBuffer&& other) noexcept;
  ChunkBuffer& operator=(ChunkBuffer&& other) noexcept;
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;

  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void release();

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vessik
