#include "engine/backup/store/file_identity.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/core/file_ops.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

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

}  // namespace vessik
