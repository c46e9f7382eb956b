#include "engine/backup/store/file_hashing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/file_chunks_detail.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/background_hasher.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/chunk_buffer.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

using detail::chunkBufferSize;

namespace {

// The size of each read of a file read back past the cache on its own.
constexpr std::size_t pastCacheRead = 256 * 1024;

}  // namespace

FileReadError::FileReadError(Code c, const std::string& description)
    : std::runtime_error(description), code(c) {}

std::vector<std::string> digestHexPairs(const Sha256Digest& digest) {
  static const char* hex = "0123456789abcdef";
  std::vector<std::string> pairs;
  pairs.reserve(digest.size());
  for (std::uint8_t byte : digest) pairs.push_back({hex[byte >> 4], hex[byte & 15]});
  return pairs;
}

int openToRead(const fs::path& file, int flags) {
  const HandleAndRest at = handleAndRest(file.c_str());
  flags |= O_RDONLY | O_CLOEXEC;
  const auto open = [&](int with) {
    return at.handle == AT_FDCWD ? ::openat(at.handle, at.rest, with)
                                 : openBeneath(at.handle, at.rest, with);
  };
  // Reading to check a file is no use of it; only its owner may say so.
  int fd = open(flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open(flags);
  return fd;
}

std::string sha256OfFile(const fs::path& file, std::int64_t chunkSize, const RunControl* control) {
  int raw = openToRead(file);
  if (raw < 0) {
    throw FileReadError(FileReadError::noSuchFile,
                        "cannot open " + file.string() + ": " + std::strerror(errno));
  }
  UniqueFd fd(raw);
  // The read-back check is only worth something when the bytes come from the medium: drop what
  // the cache holds of this file (its writer synced it, so every page is clean and can go).
  fileOps().dropCache(fd.get());
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  Sha256 hash;
  // Read a little at a time: the system then reads on ahead of each read while it is hashed,
  // where one large read waits for each part of it in turn (6 MB files read back whole took three
  // times as long from a loop device as in reads of 128 KiB).
  const std::size_t size =
      std::min<std::size_t>(chunkBufferSize(fd.get(), chunkSize, 4096), pastCacheRead);
  const ChunkBuffer buffer(size);
  for (;;) {
    if (control && control->stopped()) throw EngineError::stopped();
    ssize_t n = ::read(fd.get(), buffer.data(), size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileReadError(FileReadError::unknown,
                          "cannot read " + file.string() + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
  }
  // Leave nothing of a large read behind in memory, as an uncached read would.
  fileOps().dropCache(fd.get());
  return hexString(hash.finish());
}

namespace {

// The files a reader hashes in order, opened ahead of it: each file's cached pages are dropped
// when it is opened, before any of it is asked for, and the system is kept reading up to the
// window beyond the reader, so the drive always has work while a chunk is hashed. At most
// filesOpen are open at once, however small the files.
class PastCacheAhead {
 public:
  PastCacheAhead(const std::vector<fs::path>& files, std::int64_t chunkSize, std::int64_t window,
                 std::size_t filesOpen, const std::vector<std::int64_t>* sizes,
                 const std::vector<int>* held)
      : files_(files),
        chunkSize_(chunkSize),
        window_(window),
        filesOpen_(std::max<std::size_t>(1, filesOpen)),
        fds_(files.size(), -1),
        sizes_(sizes ? *sizes : std::vector<std::int64_t>(files.size(), 0)),
        sized_(sizes != nullptr),
        held_(held) {}
  ~PastCacheAhead() {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i] >= 0 && !isHeld(i)) ::close(fds_[i]);
    }
  }
  PastCacheAhead(const PastCacheAhead&) = delete;
  PastCacheAhead& operator=(const PastCacheAhead&) = delete;

  // The file's descriptor, opened (and its cache dropped) now unless it was already; negative
  // when it cannot be opened.
  int at(std::size_t index) {
    open(index);
    return fds_[index];
  }

  // The reader is done with the file: what it read leaves the cache too, as an uncached read
  // would leave nothing behind. A caller's own handle is of a file it wrote: its pages were
  // cached by that write until dropped for this read, which brought back the same bytes, so
  // they are left as the write left them, and a call a file is spared.
  void done(std::size_t index) {
    const int fd = std::exchange(fds_[index], -2);
    if (fd < 0) return;
    if (!isHeld(index)) {
      fileOps().dropCache(fd);
      ::close(fd);
    }
    --open_;
  }

  bool isHeld(std::size_t index) const { return held_ && (*held_)[index] >= 0; }

  // The file's size when it was opened (0 when unknown).
  std::int64_t sizeOf(std::size_t index) const { return sizes_[index]; }

  // The reader consumed bytes: ask for what now lies within the window beyond it.
  void consumed(std::int64_t bytes) {
    ahead_ = std::max<std::int64_t>(0, ahead_ - bytes);
    fill();
  }

  void fill() {
    while (ahead_ < window_ && next_ < files_.size() && (fds_[next_] != -1 || open_ < filesOpen_)) {
      open(next_);
      const int fd = fds_[next_];
      const std::int64_t take = fd >= 0 ? std::min(sizes_[next_] - asked_, window_ - ahead_) : 0;
      if (take > 0) {
        ::posix_fadvise(fd, asked_, take, POSIX_FADV_WILLNEED);
        asked_ += take;
        ahead_ += take;
      }
      if (fd < 0 || asked_ >= sizes_[next_]) {
        ++next_;
        asked_ = 0;
      }
    }
  }

 private:
  void open(std::size_t index) {
    if (fds_[index] != -1) return;
    const int fd = isHeld(index) ? (*held_)[index] : openToRead(files_[index]);
    fds_[index] = fd >= 0 ? fd : -3;
    if (fd < 0) return;
    ++open_;
    // The writer synced the file, so every page is clean and can go: what is read next comes
    // from the medium.
    fileOps().dropCache(fd);
    struct stat st {};
    if (!sized_ && ::fstat(fd, &st) == 0) sizes_[index] = static_cast<std::int64_t>(st.st_size);
    // A file read in one chunk gains nothing from a wider read-ahead: no call is spent on it.
    if (sizes_[index] > chunkSize_) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }

  const std::vector<fs::path>& files_;
  const std::int64_t chunkSize_;
  const std::int64_t window_;
  const std::size_t filesOpen_;
  std::vector<int> fds_;  // -1 not opened yet, -2 done, -3 could not be opened
  std::vector<std::int64_t> sizes_;
  const bool sized_;              // the caller gave the sizes
  const std::vector<int>* held_;  // the caller's handles, when given
  std::size_t next_ = 0;          // the first file not asked for to its end
  std::int64_t asked_ = 0;        // bytes of that file asked for
  std::int64_t ahead_ = 0;        // bytes asked for beyond the reader
  std::size_t open_ = 0;          // files open now
};

}  // namespace

namespace {

// Files hashed whole on lanes: from the size where hashing outweighs handing a file over, up to a
// bound that keeps the lanes' buffers small.
constexpr std::int64_t laneFileSmallest = 64 * 1024;
constexpr std::int64_t laneFileLargest = 1024 * 1024;
constexpr std::size_t laneCount = 3;

}  // namespace

std::vector<std::string> sha256OfFiles(const std::vector<fs::path>& files, std::int64_t chunkSize,
                                       std::int64_t window, std::size_t filesOpen) {
  FilesHashing with;
  return sha256OfFiles(files, chunkSize, window, filesOpen, with);
}

std::vector<std::string> sha256OfFiles(const std::vector<fs::path>& files, std::int64_t chunkSize,
                                       std::int64_t window, std::size_t filesOpen,
                                       FilesHashing& with, const std::vector<std::int64_t>* sizes,
                                       const std::vector<int>* held) {
  std::vector<std::string> hashes(files.size());
  if (sizes && sizes->size() != files.size()) sizes = nullptr;
  if (held && held->size() != files.size()) held = nullptr;
  PastCacheAhead ahead(files, chunkSize, window, filesOpen, sizes, held);
  ahead.fill();
  // Two buffers taking turns: one chunk is hashed on the hasher's thread while the next is read.
  ChunkBuffer(&buffers)[2] = with.buffers;
  BackgroundHasher& hasher = with.hasher;
  // A small file is read whole into a lane's buffer and hashed there while the next are read: one
  // thread hashing every file of a disk would hold the reading back.
  std::vector<std::unique_ptr<FilesHashing::Lane>>& lanes = with.lanes;
  const auto settle = [&](FilesHashing::Lane& lane) {
    if (!std::exchange(lane.busy, false)) return;
    hashes[lane.file] = hexString(lane.hasher.finish());
  };
  struct Settled {
    std::vector<std::unique_ptr<FilesHashing::Lane>>& lanes;
    // Also on a throw: no lane may still hash from a buffer once the call is over.
    ~Settled() {
      for (auto& lane : lanes) {
        if (std::exchange(lane->busy, false)) lane->hasher.wait();
      }
    }
  } settled{lanes};
  std::size_t nextLane = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int fd = ahead.at(i);
    if (fd < 0) continue;
    const std::int64_t known = ahead.sizeOf(i);
    if (known >= laneFileSmallest && known <= laneFileLargest && known <= chunkSize) {
      if (lanes.size() < laneCount) lanes.push_back(std::make_unique<FilesHashing::Lane>());
      FilesHashing::Lane& lane = *lanes[nextLane];
      nextLane = (nextLane + 1) % laneCount;
      settle(lane);
      // One byte more than the size: a file that grew is read on below, not hashed short.
      const auto size = static_cast<std::size_t>(known) + 1;
      if (size > lane.buffer.size()) lane.buffer = ChunkBuffer(laneFileLargest + 1);
      std::size_t got = 0;
      bool readable = true;
      while (got < size) {
        const std::size_t asked = size - got;
        ssize_t n;
        do n = ::pread(fd, lane.buffer.data() + got, asked, static_cast<off_t>(got));
        while (n < 0 && errno == EINTR);
        if (n < 0) readable = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        ahead.consumed(n);
        // Short, and all the file was known to hold: its end, without a read that finds nothing.
        if (static_cast<std::size_t>(n) < asked && got >= static_cast<std::size_t>(known)) break;
      }
      if (got < size) {
        ahead.done(i);
        if (!readable) continue;
        lane.hasher.begin();
        lane.hasher.add(lane.buffer.data(), got);
        lane.file = i;
        lane.busy = true;
        continue;
      }
      // Grown since it was written: hashed from the start the way a large file is.
    }
    // chunkSize, but no larger than the file as it was opened and a byte, in whole pages: a file
    // read whole comes back short, which tells its end without a read that finds nothing.
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(
        4096, std::min(std::max<std::int64_t>(chunkSize, 4096), (known + 4096) / 4096 * 4096)));
    if (size > buffers[0].size()) {
      for (ChunkBuffer& buffer : buffers) buffer = ChunkBuffer(size);
    }
    hasher.begin();
    bool readable = true;
    std::int64_t read = 0;
    for (int current = 0;; current ^= 1) {
      ssize_t n;
      // From the start at every call: a held handle's position is the caller's.
      do n = ::pread(fd, buffers[current].data(), size, read);
      while (n < 0 && errno == EINTR);
      if (n < 0) readable = false;
      if (n <= 0) break;
      read += n;
      ahead.consumed(n);
      // The file's last chunk (all of a small file) is hashed here: nothing is left to read
      // meanwhile, and handing it over would only add two thread switches.
      if (read >= known) {
        hasher.addHere(buffers[current].data(), static_cast<std::size_t>(n));
      } else {
        hasher.add(buffers[current].data(), static_cast<std::size_t>(n));
      }
      // Short, and all the file was known to hold: its end. A file that grew is read on.
      if (static_cast<std::size_t>(n) < size && read >= known) break;
    }
    const Sha256Digest digest = hasher.finish();
    ahead.done(i);
    if (readable) hashes[i] = hexString(digest);
  }
  for (auto& lane : lanes) settle(*lane);
  return hashes;
}

void readAhead(const fs::path& file, std::int64_t bytes) {
  const int raw = openToRead(file);
  if (raw < 0) return;
  UniqueFd fd(raw);
  ::posix_fadvise(fd.get(), 0, bytes, POSIX_FADV_WILLNEED);
}

bool holdsBytes(const fs::path& path, std::int64_t size, const std::string& sha,
                std::int64_t chunkSize) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
  try {
    return sha256OfFile(path, chunkSize) == sha;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vessik
