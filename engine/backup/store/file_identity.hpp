#pragma once
// Which file a name leads to: file identities, file system handles, facts per file system.
// A job writes and deletes only the files it made, told by these. Any thread may call these and
// share a FileSystemFacts.

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/dates.hpp"

namespace vessik {

/// Which file a name led to when it was made: its device, inode and the inode's generation (which
/// tells a new file from a deleted one whose inode number it reuses, where the file system keeps
/// one; 0 elsewhere), and its birth time (nanoseconds since 1970, which no write changes; 0 where
/// the file system tells none).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t generation = 0;
  std::int64_t birth = 0;

  bool operator==(const FileIdentity&) const = default;
};

/// The file system's own handle of a file (name_to_handle_at) with its mount: it names the file
/// however it is reached and, unlike its inode number, is never given to a file made after it was
/// deleted (it holds the inode's generation where the file system keeps one). Empty (no bytes)
/// where the file system gives none that fits.
struct FileSystemHandle {
  int mount = 0;
  int type = 0;
  unsigned size = 0;
  std::array<unsigned char, 40> bytes{};

  bool empty() const { return size == 0; }
  bool operator==(const FileSystemHandle&) const = default;
};

/// What is learnt once of each file system, by its device, so that it is not asked again of each
/// of its files. Any thread may use it.
class FileSystemFacts {
 public:
  /// Whether the file system refused the generation query: the first refusal decides for it; one
  /// that answers is always asked.
  bool refusesGeneration(std::uint64_t device) const;
  void noteGenerationRefused(std::uint64_t device);
  /// The same of the file system's handles (FileSystemHandle).
  bool refusesHandles(std::uint64_t device) const;
  void noteHandlesRefused(std::uint64_t device);
  /// Whether the generation its handles hold was found to be the one it answers when asked (of
  /// the first file that told both); nullopt until then.
  std::optional<bool> handlesHoldGeneration(std::uint64_t device) const;
  void noteHandlesHoldGeneration(std::uint64_t device, bool hold);
  /// Whether the file open as fd, on device, lives on a file system kept in memory alone (tmpfs,
  /// ramfs): its pages are the file, and the system ignores read-ahead asked of it. False when the
  /// system cannot tell.
  bool inMemory(int fd, std::uint64_t device);
  /// Whether a sync of the file system of the file open as fd, on device, also writes out its
  /// drive's cache (FileOps::syncFileSystemReachesDrive), asked once of each file system.
  bool syncReachesDrive(int fd, std::uint64_t device);

 private:
  struct Facts {
    std::uint64_t device = 0;
    bool refusesGeneration = false;
    bool refusesHandles = false;
    std::optional<bool> handlesHoldGeneration;
    std::optional<bool> inMemory;
    std::optional<bool> syncReachesDrive;
  };
  Facts& factsLocked(std::uint64_t device);
  /// One fact of the device's file system; otherwise while it is not known.
  template <class T>
  T factOf(std::uint64_t device, T Facts::*fact, T otherwise) const;
  /// A fact of the device's file system asked of the system once (ask gives none when the
  /// system could not tell: false then, and asked again next time).
  template <class Ask>
  bool askedOnce(std::uint64_t device, std::optional<bool> Facts::*fact, const Ask& ask);

  mutable std::mutex mutex_;
  std::vector<Facts> known_;
};

/// The identity of the open file; a zero identity when it cannot be read. With facts, the
/// generation is asked only of a file system not known to refuse it, and a refusal is noted there.
FileIdentity identityOf(int fd, FileSystemFacts* facts = nullptr);
/// The identity of the item at path (a link's own), nullopt when nothing is there.
std::optional<FileIdentity> identityAt(const std::filesystem::path& path);
/// Whether path (a link's own) still leads to the file own names: identityAt(path) == own, in one
/// call where own has no generation (its file system keeps none), else in the four more that ask
/// for the generation.
bool isFileAt(const std::filesystem::path& path, const FileIdentity& own);
/// identityAt and isFileAt of the item name in the folder open as folder (an O_PATH handle will
/// do): only name is looked up.
std::optional<FileIdentity> identityAt(int folder, const char* name);
bool isFileAt(int folder, const char* name, const FileIdentity& own);
/// The handle of the open file, on device; an empty one when its file system gives none (with
/// facts, one known to refuse is not asked, and a refusal is noted there).
FileSystemHandle handleOf(int fd, std::uint64_t device, FileSystemFacts* facts = nullptr);
/// identityOf(fd, &facts) with the file's handle (handleOf) in handle. Where the handle holds the
/// generation the file system was found to answer, the generation is not asked again.
FileIdentity identityOf(int fd, FileSystemFacts& facts, FileSystemHandle& handle);
/// Whether path (a link's own) leads to the file whose handle that is, on the same mount, in one
/// call: false when it leads nowhere, elsewhere, or handle is empty.
bool isFileAt(const std::filesystem::path& path, const FileSystemHandle& handle);
bool isFileAt(const char* path, const FileSystemHandle& handle);

/// The size of the item at path (a symbolic link's own size); 0 when it cannot be read.
std::int64_t fileSize(const std::filesystem::path& path);

/// The modification date of the item at path (a link's own); 1970-01-01T00:00:00Z when it cannot
/// be read.
Date fileModificationDate(const std::filesystem::path& path);

}  // namespace vessik
