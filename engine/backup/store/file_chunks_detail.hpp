#pragma once
// The chunk buffer size the hashing readers and the chunked writers share.
// Internal to the store.

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vessik::detail {

// The buffer one chunk of an open file takes: chunkSize, but no larger than the file (at least
// least bytes), so that a small file does not cost a large buffer.
inline std::size_t chunkBufferSize(int fd, std::int64_t chunkSize, std::int64_t least) {
  std::int64_t size = std::max<std::int64_t>(chunkSize, least);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size = std::max<std::int64_t>(least, std::min<std::int64_t>(size, st.st_size));
  }
  return static_cast<std::size_t>(size);
}

}  // namespace vessik::detail
