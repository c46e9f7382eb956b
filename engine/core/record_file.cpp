#include "engine/core/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/unique_fd.hpp"

namespace vessik {

int openRecordFile(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO to read would wait for a writer that may never come.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return -1;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd.release();
}

std::optional<std::string> readRecordFile(const std::filesystem::path& path, std::size_t largest) {
  const UniqueFd fd(openRecordFile(path));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > largest) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    // A file that grew past the bound while it was read is refused as a larger one is.
    if (out.size() + static_cast<std::size_t>(n) > largest) return std::nullopt;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace vessik
