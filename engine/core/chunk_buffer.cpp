/*
 * Takes a buffer's bytes from new[] below 1 MiB and from an anonymous private mapping from there
 * up, and gives them back the same way. No flag records which it was: release tells by size_
 * alone, so size_ must stay the constructed size for as long as data_ is set.
 */
#include "engine/core/chunk_buffer.hpp"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace vessik {

namespace {
// From here on a buffer is mapped of its own.
constexpr std::size_t mappedFrom = std::size_t{1} << 20;
}  // namespace

ChunkBuffer::ChunkBuffer(std::size_t size) : size_(size) {
  if (size < mappedFrom) {
    data_ = new unsigned char[size];
    return;
  }
  void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<unsigned char*>(bytes);
}

ChunkBuffer::~ChunkBuffer() { release(); }

ChunkBuffer::ChunkBuffer(ChunkBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ChunkBuffer& ChunkBuffer::operator=(ChunkBuffer&& other) noexcept {
  if (this != &other) {
    // The old bytes go first, while size_ still describes them; the test above keeps a self-move
    // from freeing what it is about to take.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void ChunkBuffer::release() {
  if (!data_) return;
  if (size_ < mappedFrom) {
    delete[] data_;
  } else {
    ::munmap(data_, size_);
  }
  data_ = nullptr;
}

}  // namespace vessik
