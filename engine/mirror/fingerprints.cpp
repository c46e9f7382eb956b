#include "engine/mirror/fingerprints.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

std::atomic<std::int64_t> filesRead{0};
std::atomic<std::int64_t> bytesRead{0};

// Reads up to count bytes at offset, short only at the end of the file; -1 on a read error.
ssize_t readAt(int fd, std::uint8_t* buffer, std::size_t count, off_t offset) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytesRead += static_cast<std::int64_t>(done);
  return static_cast<ssize_t>(done);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) {
      // Sampling thousands of files must not push the user's work out of the cache.
      fileOps().dropCache(fd_);
      ::close(fd_);
    }
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> sampleFingerprint(const fs::path& file, std::int64_t size) {
  // Non-blocking so that a file swapped for a pipe since the listing cannot hang the comparison.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  ++filesRead;

  Sha256 digest;
  std::uint8_t sizeBytes[8];
  auto bits = static_cast<std::uint64_t>(size);
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  digest.update(sizeBytes, sizeof sizeBytes);

  std::vector<std::uint8_t> block(static_cast<std::size_t>(sampleBlockSize));
  const std::int64_t last = size > sampleBlockSize ? size - sampleBlockSize : 0;
  for (std::int64_t offset : {std::int64_t{0}, last}) {
    ssize_t n = readAt(fd.get(), block.data(), block.size(), static_cast<off_t>(offset));
    if (n < 0) return std::nullopt;
    digest.update(block.data(), static_cast<std::size_t>(n));
    if (last == 0) break;  // one block when the two offsets coincide
  }
  return "sample:" + hexString(digest.finish());
}

ContentReads contentReadsSoFar() { return ContentReads{filesRead.load(), bytesRead.load()}; }

}  // namespace vessik
