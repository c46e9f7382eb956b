/*
 * Reads bytes at given offsets from a regular file, from memory or through a counter, all behind
 * one interface. A file source owns its descriptor from open until destruction, and it reads with
 * pread, so no file position carries over from one call to the next. Reaching the end gives a
 * short count while a failed read gives nullopt, and readHead hands that difference on to its
 * callers.
 */
#include "engine/backup/camera/byte_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vessik {

std::unique_ptr<FileByteSource> FileByteSource::open(const std::filesystem::path& path) {
  // O_NONBLOCK so that opening a FIFO cannot wait for a writer; it changes nothing for the
  // regular files that are kept.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Tested on the open descriptor rather than the path, so the object checked is the very one that
  // is read later.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileByteSource>(new FileByteSource(fd));
}

FileByteSource::~FileByteSource() { ::close(fd_); }

std::optional<std::uint64_t> FileByteSource::length() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::size_t> FileByteSource::readAt(std::uint64_t offset,
                                                  std::span<std::uint8_t> into) {
  std::size_t done = 0;
  // pread may deliver less than asked, so it is repeated until the span is full or a read returns
  // 0; an interrupted call retries the same offset.
  while (done < into.size()) {
    std::uint64_t at = offset + done;
    // A sum below offset has wrapped around, and one above INT64_MAX would turn negative as an
    // off_t.
    if (at < offset || at > static_cast<std::uint64_t>(INT64_MAX)) break;  // past any file
    ssize_t got = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<std::size_t> MemoryByteSource::readAt(std::uint64_t offset,
                                                    std::span<std::uint8_t> into) {
  // Must come before the subtraction, which would otherwise wrap. With 10 bytes, offset 8 and room
  // for 4, the count is 2.
  if (offset >= bytes_.size()) return 0;
  std::size_t count = std::min<std::uint64_t>(into.size(), bytes_.size() - offset);
  if (count > 0) std::memcpy(into.data(), bytes_.data() + offset, count);
  return count;
}

std::optional<std::size_t> CountingByteSource::readAt(std::uint64_t offset,
                                                      std::span<std::uint8_t> into) {
  ++reads;
  auto got = inner_.readAt(offset, into);
  if (got) bytesRead += *got;
  return got;
}

std::optional<std::vector<std::uint8_t>> readHead(ByteSource& source, std::size_t limit) {
  // The full limit is allocated before the read and cut down afterwards, so an empty source gives
  // an empty vector, not nullopt.
  std::vector<std::uint8_t> head(limit);
  auto got = source.readAt(0, head);
  if (!got) return std::nullopt;
  head.resize(*got);
  return head;
}

std::optional<std::vector<std::uint8_t>> readHead(const std::filesystem::path& path,
                                                  std::size_t limit) {
  auto file = FileByteSource::open(path);
  if (!file) return std::nullopt;
  return readHead(*file, limit);
}

}  // namespace vessik
