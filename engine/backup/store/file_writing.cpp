/*
 * Fills files from other files through one read and write loop, pourInChunks, with different rules
 * for the target around it. copyInChunks creates the target for copyFileInChunks, which flushes
 * it, and for writeFileInChunks, which leaves the flush to a later syncFileSystems.
 * copyAgainInChunks and rewriteFileInChunks refill a file that exists already. The identity
 * returned at creation must be kept: copyAgainInChunks and removeOwnFile compare it with what is
 * at the name before changing anything there.
 */
#include "engine/backup/store/file_writing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "engine/backup/store/file_chunks_detail.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/chunk_buffer.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

using detail::chunkBufferSize;

std::optional<struct timespec> modificationTimeOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return st.st_mtim;
}

// Floors rather than truncates, so the nanoseconds stay non-negative before 1970 too: 12.25 gives
// 12 s and 250,000,000 ns, -0.25 gives -1 s and 750,000,000 ns.
struct timespec fileTimeOf(Date date) {
  const double seconds = std::floor(date.secondsSince1970);
  auto nanoseconds = static_cast<long>(std::llround((date.secondsSince1970 - seconds) * 1e9));
  struct timespec time {};
  time.tv_sec = static_cast<time_t>(seconds);
  // Rounding can reach a full second, which tv_nsec may not hold: 5.9999999999 rounds to
  // 1,000,000,000 ns and becomes 6 s and 0 ns.
  if (nanoseconds >= 1'000'000'000L) {
    ++time.tv_sec;
    nanoseconds -= 1'000'000'000L;
  }
  time.tv_nsec = nanoseconds;
  return time;
}

void giveModificationTime(int fd, const struct timespec& time, const fs::path& named) {
  // The first slot is the access time, the second the modification time.
  struct timespec times[2] = {{0, UTIME_OMIT}, time};
  if (::futimens(fd, times) != 0) {
    logf("could not give {} its source's date: {}", named.string(), std::strerror(errno));
  }
}

namespace {

UniqueFd openSourceFile(const fs::path& from) {
  int raw = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open " + from.string());
  }
  ::posix_fadvise(raw, 0, 0, POSIX_FADV_SEQUENTIAL);
  return UniqueFd(raw);
}

// Writes what is left of in into out from offset on, one chunk at a time.
void pourInChunks(int in, int out, std::int64_t chunkSize, const fs::path& from, const fs::path& to,
                  Sha256* digest, const std::function<void(std::int64_t)>& afterChunk) {
  const std::size_t size = chunkBufferSize(in, chunkSize, 1);
  const ChunkBuffer buffer(size);
  std::int64_t written = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot read " + from.string());
    }
    // End of file. An empty source gets here on its first read, so afterChunk is not called for
    // it.
    if (n == 0) break;
    if (digest) digest->update(buffer.data(), static_cast<std::size_t>(n));
    // write may take less than it is offered: with n = 1000 and 600 taken, the next call sends the
    // other 400 from buffer offset 600.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "cannot write " + to.string());
      }
      done += w;
    }
    written += n;
    // Reports the running total: reads of 4, 4 and 2 bytes give 4, 8 and 10.
    if (afterChunk) afterChunk(written);
  }
}

FileIdentity copyInChunks(const fs::path& from, const fs::path& to, std::int64_t chunkSize,
                          Sha256* digest, const std::function<void(std::int64_t)>& afterChunk,
                          bool sync) {
  // A new file only: what lies at the name is another job's (or a link someone left there, which
  // is never written through). Nothing is deleted to make room.
  int rawOut = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (rawOut < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create " + to.string());
  }
  UniqueFd out(rawOut);
  // Read from the descriptor, so it belongs to the file just created even if the name is reused
  // meanwhile.
  const FileIdentity made = identityOf(out.get());
  const UniqueFd in = openSourceFile(from);
  pourInChunks(in.get(), out.get(), chunkSize, from, to, digest, afterChunk);
  // Comes after the last write, which would change the time again, and before the sync, so that
  // the flush covers it.
  if (auto modified = modificationTimeOf(in.get())) giveModificationTime(out.get(), *modified, to);
  if (sync) fullSync(out.get());
  return made;
}

}  // namespace

FileIdentity copyFileInChunks(const fs::path& from, const fs::path& to, std::int64_t chunkSize,
                              Sha256* digest, const std::function<void(std::int64_t)>& afterChunk) {
  return copyInChunks(from, to, chunkSize, digest, afterChunk, true);
}

FileIdentity writeFileInChunks(const fs::path& from, const fs::path& to, std::int64_t chunkSize,
                               Sha256* digest,
                               const std::function<void(std::int64_t)>& afterChunk) {
  return copyInChunks(from, to, chunkSize, digest, afterChunk, false);
}

void rewriteFileInChunks(const fs::path& from, int fd, std::int64_t chunkSize) {
  const UniqueFd in = openSourceFile(from);
  // Not a path to open: it stands in for the target's name in error messages, as only its
  // descriptor is known here.
  const fs::path to = "the copy of " + from.string();
  // Runs after the source is open, so a source that cannot be opened leaves the old contents.
  // ftruncate does not move the offset: without the seek, writing from offset 100 would leave 100
  // zero bytes in front.
  if (::lseek(fd, 0, SEEK_SET) < 0 || ::ftruncate(fd, 0) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + to.string());
  }
  pourInChunks(in.get(), fd, chunkSize, from, to, nullptr, {});
}

FileIdentity createNewFile(const fs::path& path) {
  const int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (raw < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
  }
  const UniqueFd made(raw);
  return identityOf(made.get());
}

void copyAgainInChunks(const fs::path& from, const fs::path& to, const FileIdentity& own,
                       std::int64_t chunkSize, const std::optional<struct timespec>& modified,
                       Sha256* digest, const std::function<void(std::int64_t)>& afterChunk) {
  // Opened without O_TRUNC, which would empty the file before its identity is checked.
  int raw = ::open(to.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (raw < 0) {
    // A link at the name is not the file this job made.
    const int error = errno == ELOOP ? ESTALE : errno;
    throw std::system_error(error, std::generic_category(), "cannot open " + to.string());
  }
  UniqueFd out(raw);
  // Checks the open descriptor, so the file compared is the one cut and written below, whatever
  // happens to the name.
  if (identityOf(out.get()) != own) {
    throw std::system_error(ESTALE, std::generic_category(),
                            to.string() + " is no longer the file this job made");
  }
  // Opened before the cut, so that a source that cannot be opened leaves the earlier bytes in
  // place.
  const UniqueFd in = openSourceFile(from);
  if (::ftruncate(out.get(), 0) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + to.string());
  }
  pourInChunks(in.get(), out.get(), chunkSize, from, to, digest, afterChunk);
  const std::optional<struct timespec> time = modified ? modified : modificationTimeOf(in.get());
  if (time) giveModificationTime(out.get(), *time, to);
  fullSync(out.get());
}

bool removeOwnFile(const fs::path& path, const FileIdentity& own) {
  const std::optional<FileIdentity> there = identityAt(path);
  if (!there) return errno == ENOENT;
  if (*there != own) return false;
  // The file may vanish between the comparison and the unlink; ENOENT then still counts as gone.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void damageFirstByte(const fs::path& file) {
  int raw = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (raw < 0) return;
  UniqueFd fd(raw);
  unsigned char byte = 0;
  if (::pread(fd.get(), &byte, 1, 0) != 1) return;
  // The inverted byte differs from the old one whatever it was (0x41 becomes 0xBE), and the file
  // keeps its length.
  byte = static_cast<unsigned char>(~byte);
  (void)!::pwrite(fd.get(), &byte, 1, 0);
}

void fullSync(int fd) {
  if (fileOps().fullSync(fd) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot sync the file to its drive");
  }
}

void syncFileSystems(const std::vector<int>& fds, const std::string& what,
                     const std::function<int(int fd, std::uint64_t device)>& sync) {
  // Devices synced so far: descriptors on devices 5, 5 and 8 cause two syncs, through the first
  // and the third.
  std::vector<dev_t> synced;
  for (int fd : fds) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      throw std::system_error(errno, std::generic_category(),
                              "cannot sync " + what + " to its drive");
    }
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    // Either way error ends up as 0 or an errno value, which the given sync returns directly.
    const int error = sync ? sync(fd, static_cast<std::uint64_t>(st.st_dev))
                           : (fileOps().syncFileSystem(fd) == 0 ? 0 : errno);
    if (error != 0) {
      throw std::system_error(error, std::generic_category(),
                              "cannot sync " + what + " to its drive");
    }
    synced.push_back(st.st_dev);
  }
}

void writeDataAtomically(std::string_view bytes, const fs::path& target) {
  writeFileAtomically(target, bytes);
}

}  // namespace vessik
