#include "engine/backup/store/file_tools.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/background_hasher.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/chunk_buffer.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// The size of each read of a file read back past the cache on its own.
constexpr std::size_t pastCacheRead = 256 * 1024;

// The buffer one chunk of an open file takes: chunkSize, but no larger than the file (at least
// least bytes), so that a small file does not cost a large buffer.
std::size_t chunkBufferSize(int fd, std::int64_t chunkSize, std::int64_t least) {
  std::int64_t size = std::max<std::int64_t>(chunkSize, least);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size = std::max<std::int64_t>(least, std::min<std::int64_t>(size, st.st_size));
  }
  return static_cast<std::size_t>(size);
}

class Dir {
 public:
  explicit Dir(const fs::path& folder) : dir_(::opendir(folder.c_str())) {}
  ~Dir() {
    if (dir_) ::closedir(dir_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  explicit operator bool() const { return dir_ != nullptr; }
  /// The next name other than "." and "..", or nullptr at the end (or on a read error).
  const char* next() {
    while (dirent* entry = ::readdir(dir_)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
        type_ = entry->d_type;
        return name;
      }
    }
    return nullptr;
  }
  /// The kind of the last name next gave, as the listing tells it (DT_UNKNOWN where it does not).
  unsigned char type() const { return type_; }

 private:
  DIR* dir_;
  unsigned char type_ = DT_UNKNOWN;
};

struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

std::string joinRelative(const std::string& prefix, const char* name) {
  return prefix.empty() ? std::string(name) : prefix + "/" + name;
}

void collect(const fs::path& folder, const std::string& prefix, std::vector<std::string>& list,
             std::vector<FolderId>& ancestors) {
  Dir dir(folder);
  if (!dir) return;
  while (const char* name = dir.next()) {
    if (name[0] == '.') continue;
    // A plain file, as the listing itself says: no look at it is needed to list it.
    if (dir.type() == DT_REG) {
      list.push_back(joinRelative(prefix, name));
      continue;
    }
    fs::path item = folder / name;
    struct stat st {};
    if (::stat(item.c_str(), &st) != 0) continue;  // gone, or a dangling link
    std::string rel = joinRelative(prefix, name);
    if (!S_ISDIR(st.st_mode)) {
      list.push_back(std::move(rel));
      continue;
    }
    FolderId id{st.st_dev, st.st_ino};
    if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
      logf("not listing {} again: a link leads back to a folder above it", item.string());
      continue;
    }
    ancestors.push_back(id);
    collect(item, rel, list, ancestors);
    ancestors.pop_back();
  }
}

int count(const fs::path& folder) {
  Dir dir(folder);
  if (!dir) return 0;
  int total = 0;
  while (const char* name = dir.next()) {
    fs::path item = folder / name;
    struct stat own {};
    if (::lstat(item.c_str(), &own) != 0) continue;
    if (S_ISDIR(own.st_mode)) {
      total += count(item);
      continue;
    }
    struct stat target {};
    if (S_ISLNK(own.st_mode)) {
      // A link counts as a file when what it leads to exists and is not a folder.
      if (::stat(item.c_str(), &target) != 0 || S_ISDIR(target.st_mode)) continue;
    }
    ++total;
  }
  return total;
}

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

namespace {

// FS_IOC_GETVERSION, spelled here: the kernel's header clashes with the C library's mount header.
const unsigned long getGeneration = _IOR('v', 1, long);

FileIdentity identityFrom(const struct statx& st, int fd, FileSystemFacts* facts = nullptr) {
  const std::uint64_t device = ::makedev(st.stx_dev_major, st.stx_dev_minor);
  long generation = 0;
  if (fd >= 0 && S_ISREG(st.stx_mode) && !(facts && facts->refusesGeneration(device)) &&
      ::ioctl(fd, getGeneration, &generation) != 0) {
    // Only a file system that does not know the query refuses it for every file; any other
    // failure says nothing of the next file.
    if (facts && (errno == ENOTTY || errno == EOPNOTSUPP)) facts->noteGenerationRefused(device);
    generation = 0;
  }
  std::int64_t birth = 0;
  if ((st.stx_mask & STATX_BTIME) != 0) {
    birth = static_cast<std::int64_t>(st.stx_btime.tv_sec) * 1'000'000'000 + st.stx_btime.tv_nsec;
  }
  return FileIdentity{device, st.stx_ino, static_cast<std::uint64_t>(generation), birth};
}

constexpr unsigned identityFields = STATX_TYPE | STATX_INO | STATX_BTIME;

}  // namespace

FileSystemFacts::Facts& FileSystemFacts::factsLocked(std::uint64_t device) {
  for (Facts& facts : known_) {
    if (facts.device == device) return facts;
  }
  return known_.emplace_back(Facts{device, false, false, std::nullopt, std::nullopt, std::nullopt});
}

template <class T>
T FileSystemFacts::factOf(std::uint64_t device, T Facts::*fact, T otherwise) const {
  std::lock_guard lock(mutex_);
  for (const Facts& facts : known_) {
    if (facts.device == device) return facts.*fact;
  }
  return otherwise;
}

bool FileSystemFacts::refusesGeneration(std::uint64_t device) const {
  return factOf(device, &Facts::refusesGeneration, false);
}

void FileSystemFacts::noteGenerationRefused(std::uint64_t device) {
  std::lock_guard lock(mutex_);
  factsLocked(device).refusesGeneration = true;
}

bool FileSystemFacts::refusesHandles(std::uint64_t device) const {
  return factOf(device, &Facts::refusesHandles, false);
}

void FileSystemFacts::noteHandlesRefused(std::uint64_t device) {
  std::lock_guard lock(mutex_);
  factsLocked(device).refusesHandles = true;
}

std::optional<bool> FileSystemFacts::handlesHoldGeneration(std::uint64_t device) const {
  return factOf(device, &Facts::handlesHoldGeneration, std::optional<bool>());
}

void FileSystemFacts::noteHandlesHoldGeneration(std::uint64_t device, bool hold) {
  std::lock_guard lock(mutex_);
  factsLocked(device).handlesHoldGeneration = hold;
}

template <class Ask>
bool FileSystemFacts::askedOnce(std::uint64_t device, std::optional<bool> Facts::*fact,
                                const Ask& ask) {
  {
    std::lock_guard lock(mutex_);
    if (const std::optional<bool> known = factsLocked(device).*fact) return *known;
  }
  // Asked outside the lock; an answer the system could not give is asked again of the next file.
  const std::optional<bool> answer = ask();
  if (!answer) return false;
  std::lock_guard lock(mutex_);
  factsLocked(device).*fact = answer;
  return *answer;
}

bool FileSystemFacts::inMemory(int fd, std::uint64_t device) {
  return askedOnce(device, &Facts::inMemory, [fd]() -> std::optional<bool> {
    struct statfs st {};
    if (::fstatfs(fd, &st) != 0) return std::nullopt;
    return st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC;
  });
}

bool FileSystemFacts::syncReachesDrive(int fd, std::uint64_t device) {
  return askedOnce(device, &Facts::syncReachesDrive, [fd]() -> std::optional<bool> {
    return fileOps().syncFileSystemReachesDrive(fd);
  });
}

FileIdentity identityOf(int fd, FileSystemFacts* facts) {
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH, identityFields, &st) != 0) return {};
  return identityFrom(st, fd, facts);
}

std::optional<FileIdentity> identityAt(const fs::path& path) {
  return identityAt(AT_FDCWD, path.c_str());
}

std::optional<FileIdentity> identityAt(int folder, const char* name) {
  struct statx st {};
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, identityFields, &st) != 0) return std::nullopt;
  if (!S_ISREG(st.stx_mode)) return identityFrom(st, -1);
  const int raw = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return identityFrom(st, -1);
  const UniqueFd fd(raw);
  return identityOf(fd.get());
}

bool isFileAt(const fs::path& path, const FileIdentity& own) {
  return isFileAt(AT_FDCWD, path.c_str(), own);
}

bool isFileAt(int folder, const char* name, const FileIdentity& own) {
  // A birth time alone does not tell: a file made in the same clock tick may take the inode
  // number. Where the file system keeps a generation, it is asked for.
  if (own.generation != 0) return identityAt(folder, name) == own;
  struct statx st {};
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, identityFields, &st) != 0) return false;
  return identityFrom(st, -1) == own;
}

namespace {

// A struct file_handle with room for the bytes a FileSystemHandle keeps.
struct HandleRoom {
  explicit HandleRoom() { head()->handle_bytes = room; }
  struct file_handle* head() {
    return reinterpret_cast<struct file_handle*>(storage);
  }

  static constexpr unsigned room = std::tuple_size_v<decltype(FileSystemHandle::bytes)>;
  alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + room];
};

// The handle name leads to (a link's own), with its mount; errno set when there is none.
std::optional<FileSystemHandle> handleAt(int folder, const char* name, int flags) {
  HandleRoom found;
  FileSystemHandle handle;
  if (::name_to_handle_at(folder, name, found.head(), &handle.mount, flags) != 0) {
    return std::nullopt;
  }
  handle.type = found.head()->handle_type;
  handle.size = found.head()->handle_bytes;
  std::memcpy(handle.bytes.data(), found.head()->f_handle, handle.size);
  return handle;
}

}  // namespace

FileSystemHandle handleOf(int fd, std::uint64_t device, FileSystemFacts* facts) {
  if (facts && facts->refusesHandles(device)) return {};
  const std::optional<FileSystemHandle> handle = handleAt(fd, "", AT_EMPTY_PATH);
  if (handle && !handle->empty()) return *handle;
  // Handles it does not make, or longer than kept: so for every file of that file system.
  if (facts && (handle || errno == EOPNOTSUPP || errno == EOVERFLOW)) {
    facts->noteHandlesRefused(device);
  }
  return {};
}

namespace {

// The generation in a handle made of a 32-bit inode number and its generation (the kernel's
// FILEID_INO32_GEN, as ext4 makes them), when it is that inode's.
std::optional<std::uint32_t> generationIn(const FileSystemHandle& handle, std::uint64_t inode) {
  constexpr int inodeAndGeneration = 1;
  std::uint32_t words[2];
  if (handle.type != inodeAndGeneration || handle.size != sizeof words) return std::nullopt;
  std::memcpy(words, handle.bytes.data(), sizeof words);
  if (inode > UINT32_MAX || words[0] != inode) return std::nullopt;
  return words[1];
}

}  // namespace

FileIdentity identityOf(int fd, FileSystemFacts& facts, FileSystemHandle& handle) {
  handle = {};
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH, identityFields, &st) != 0) return {};
  const std::uint64_t device = ::makedev(st.stx_dev_major, st.stx_dev_minor);
  handle = handleOf(fd, device, &facts);
  const std::optional<std::uint32_t> held =
      S_ISREG(st.stx_mode) ? generationIn(handle, st.stx_ino) : std::nullopt;
  if (held && facts.handlesHoldGeneration(device) == true) {
    FileIdentity identity = identityFrom(st, -1);
    identity.generation = *held;
    return identity;
  }
  FileIdentity identity = identityFrom(st, fd, &facts);
  // Only a file system that answers the generation, with the one its handle holds, is spared
  // the question: one that refuses it keeps none in its identities.
  if (held && !facts.handlesHoldGeneration(device)) {
    facts.noteHandlesHoldGeneration(device,
                                    identity.generation != 0 && identity.generation == *held);
  }
  return identity;
}

bool isFileAt(const fs::path& path, const FileSystemHandle& handle) {
  return isFileAt(path.c_str(), handle);
}

bool isFileAt(const char* path, const FileSystemHandle& handle) {
  if (handle.empty()) return false;
  const std::optional<FileSystemHandle> there = handleAt(AT_FDCWD, path, 0);
  return there && *there == handle;
}

std::optional<struct timespec> modificationTimeOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return st.st_mtim;
}

struct timespec fileTimeOf(Date date) {
  const double seconds = std::floor(date.secondsSince1970);
  auto nanoseconds = static_cast<long>(std::llround((date.secondsSince1970 - seconds) * 1e9));
  struct timespec time {};
  time.tv_sec = static_cast<time_t>(seconds);
  if (nanoseconds >= 1'000'000'000L) {
    ++time.tv_sec;
    nanoseconds -= 1'000'000'000L;
  }
  time.tv_nsec = nanoseconds;
  return time;
}

void giveModificationTime(int fd, const struct timespec& time, const fs::path& named) {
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
    if (n == 0) break;
    if (digest) digest->update(buffer.data(), static_cast<std::size_t>(n));
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "cannot write " + to.string());
      }
      done += w;
    }
    written += n;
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
  const FileIdentity made = identityOf(out.get());
  const UniqueFd in = openSourceFile(from);
  pourInChunks(in.get(), out.get(), chunkSize, from, to, digest, afterChunk);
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
  const fs::path to = "the copy of " + from.string();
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
  int raw = ::open(to.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (raw < 0) {
    // A link at the name is not the file this job made.
    const int error = errno == ELOOP ? ESTALE : errno;
    throw std::system_error(error, std::generic_category(), "cannot open " + to.string());
  }
  UniqueFd out(raw);
  if (identityOf(out.get()) != own) {
    throw std::system_error(ESTALE, std::generic_category(),
                            to.string() + " is no longer the file this job made");
  }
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
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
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

void damageFirstByte(const fs::path& file) {
  int raw = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (raw < 0) return;
  UniqueFd fd(raw);
  unsigned char byte = 0;
  if (::pread(fd.get(), &byte, 1, 0) != 1) return;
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
  std::vector<dev_t> synced;
  for (int fd : fds) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      throw std::system_error(errno, std::generic_category(),
                              "cannot sync " + what + " to its drive");
    }
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    const int error = sync ? sync(fd, static_cast<std::uint64_t>(st.st_dev))
                           : (fileOps().syncFileSystem(fd) == 0 ? 0 : errno);
    if (error != 0) {
      throw std::system_error(error, std::generic_category(),
                              "cannot sync " + what + " to its drive");
    }
    synced.push_back(st.st_dev);
  }
}

std::int64_t fileSize(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

Date fileModificationDate(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Date{0};
  return Date{static_cast<double>(st.st_mtim.tv_sec) +
              static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

void writeDataAtomically(std::string_view bytes, const fs::path& target) {
  writeFileAtomically(target, bytes);
}

void collectRelativePaths(const fs::path& folder, const std::string& prefix,
                          std::vector<std::string>& list) {
  std::vector<FolderId> ancestors;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) ancestors.push_back(FolderId{st.st_dev, st.st_ino});
  collect(folder, prefix, list, ancestors);
}

int countRegularFiles(const fs::path& folder) { return count(folder); }

}  // namespace vessik
