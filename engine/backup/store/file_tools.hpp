#pragma once
// The small file operations every part of the engine leans on to prove a copy is good. None keeps
// state; all may be called from any thread at once.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/background_hasher.hpp"
#include "engine/core/chunk_buffer.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/sha256.hpp"

namespace vessik {

class RunControl;

/// A file that could not be opened (noSuchFile, whatever the cause) or read (unknown).
struct FileReadError : std::runtime_error {
  enum Code : int { unknown = 256, noSuchFile = 260 };
  FileReadError(Code code, const std::string& description);
  Code code;
};

/// Two lower-case hex digits per digest byte, in order. Joined without separator they are the
/// engine's text form of a hash (hexString).
std::vector<std::string> digestHexPairs(const Sha256Digest& digest);

/// Opens a file to read it, its access time left as it is where the file system lets us (nothing
/// on a card is changed, not even that; a check is no use of a copy's file); a path below a held
/// handle is opened beneath the handle (handleAndRest) with no link followed on the way or at the
/// file (ELOOP): a file on a drive is never read from elsewhere. The handle, or -1 with errno.
int openToRead(const std::filesystem::path& file, int flags = 0);

/// SHA-256 of a file's content as 64 lower-case hex characters, read past the page cache: the
/// file's cached pages are dropped (through the FileOps seam) before reading, so the bytes come
/// from the medium, and again afterwards, so a large read does not fill memory. Streams through one
/// buffer of max(chunkSize, 4096) bytes, at most 256 KiB (and no larger than the file): the system
/// reads on ahead of such reads. With a control, its stop flag is looked at before every read (a
/// pause does not hold the loop).
/// Throws FileReadError(noSuchFile) when the file cannot be opened, FileReadError(unknown) when a
/// read fails, EngineError::stopped() when the control is stopped. The file is always closed.
std::string sha256OfFile(const std::filesystem::path& file, std::int64_t chunkSize,
                         const RunControl* control = nullptr);

/// The SHA-256 of every file, in order, each read past the page cache as sha256OfFile reads one
/// ("" for a file that cannot be opened or read). While one file is hashed, the system is already
/// reading up to window bytes of what follows, across files: each file's cached pages are dropped
/// (through the FileOps seam) before any of it is asked for, and again once it is hashed. Reads
/// are of chunkSize bytes into two buffers taking turns (one read while the other is hashed), no
/// larger than the largest file. At most filesOpen files are open at once (1 at least). Never
/// throws for a file; every file is closed on return.
std::vector<std::string> sha256OfFiles(const std::vector<std::filesystem::path>& files,
                                       std::int64_t chunkSize, std::int64_t window,
                                       std::size_t filesOpen = 64);

/// The hashing thread and the two buffers sha256OfFiles reads with, kept by a caller that hashes
/// batch after batch: made once, not at every call. Used by one call at a time.
struct FilesHashing {
  /// A file read whole, hashed on a thread of its own while the next files are read.
  struct Lane {
    ChunkBuffer buffer;
    BackgroundHasher hasher;  // after the buffer it hashes from: ends first
    std::size_t file = 0;     // the file in hand, when busy
    bool busy = false;
  };
  BackgroundHasher hasher;
  ChunkBuffer buffers[2];
  /// Made at the first file small enough for them; none for a caller that only hashes large ones.
  std::vector<std::unique_ptr<Lane>> lanes;
};
/// sha256OfFiles with the caller's hashing thread and buffers (grown when a file needs more).
/// sizes, when given, are the files' sizes as the caller wrote them (one each), which spare a look
/// at each file: they only size the reads and the reading ahead, every file is still read to its
/// end. held, when given, are the files' handles (one each, open for reading, or -1 where a file
/// is to be opened by its name): read from the start, their cache dropped before they are read as
/// any other's, left cached as read (the caller's write had cached the same bytes) and left open
/// for the caller.
std::vector<std::string> sha256OfFiles(const std::vector<std::filesystem::path>& files,
                                       std::int64_t chunkSize, std::int64_t window,
                                       std::size_t filesOpen, FilesHashing& with,
                                       const std::vector<std::int64_t>* sizes = nullptr,
                                       const std::vector<int>* held = nullptr);

/// Asks the system to start reading the first bytes of the file into the page cache, without
/// waiting and without changing the file or its access time. For reading a source ahead of
/// use; never fails.
void readAhead(const std::filesystem::path& file, std::int64_t bytes);

/// Flushes a written file to its medium (fsync through the FileOps seam). Throws
/// std::system_error when the sync fails; the sync is not retried, since a second fsync after a
/// failed one can report success for data that was lost.
void fullSync(int fd);

/// Syncs once each file system that one of the open files (or folders) lives on, through the
/// first of them there (syncfs through the FileOps seam): one wait per drive however many files,
/// and a folder mounted inside another drive is not missed. Open each handle before writing what
/// it must cover, so that its sync reports the write errors since. Throws std::system_error
/// ("cannot sync " + what + " to its drive") on the first failure; a failed sync is not retried.
/// sync, when given, syncs each file system in place of syncfs (fd, device: 0 or an errno).
void syncFileSystems(const std::vector<int>& fds, const std::string& what,
                     const std::function<int(int fd, std::uint64_t device)>& sync = {});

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

/// The modification time of the open file, nullopt when it cannot be read.
std::optional<struct timespec> modificationTimeOf(int fd);
/// A date as the system keeps a file's time (whole nanoseconds).
struct timespec fileTimeOf(Date date);
/// Gives the open file (named for the log) that modification time, leaving its access time. A
/// file system that refuses is logged, not thrown: a date is not worth a copy.
void giveModificationTime(int fd, const struct timespec& time, const std::filesystem::path& named);

/// Copies the whole of from into a new file at to in reads of chunkSize bytes (at least 1), gives
/// it from's modification time, then flushes it to its medium (fullSync) and closes both files;
/// returns the new file's identity. The file is made new (O_CREAT|O_EXCL, never through a link):
/// whatever lies at to already is another's and is left as it is, the copy then throwing
/// std::system_error(EEXIST) before reading anything. The new file is made before from is opened,
/// so a source that cannot be opened leaves it there, empty, for the caller. With a digest, every
/// byte read is fed to it in order, so the copy is hashed on the way. afterChunk, when set, is
/// called after each chunk is written with the bytes written so far; what it throws abandons the
/// copy. Throws std::system_error for a create, open, read, write or sync error, after both files
/// are closed; close errors after a good sync are ignored (what counts is proven by reading back).
FileIdentity copyFileInChunks(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::int64_t chunkSize, Sha256* digest = nullptr,
                              const std::function<void(std::int64_t written)>& afterChunk = {});

/// The same without the final flush: the caller syncs the target's file system once for many files
/// (syncfs) before it relies on them. Throws as copyFileInChunks does, sync errors aside.
FileIdentity writeFileInChunks(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::int64_t chunkSize, Sha256* digest = nullptr,
                               const std::function<void(std::int64_t written)>& afterChunk = {});

/// Writes the whole of from again into the open file fd, from its first byte, and cuts it to that
/// length; no sync, and its modification time is left to the caller. Throws std::system_error for
/// an open, read, write or truncate error.
void rewriteFileInChunks(const std::filesystem::path& from, int fd, std::int64_t chunkSize);

/// Makes a new empty file at path (O_CREAT|O_EXCL, never through a link) and returns its identity.
/// Throws std::system_error: EEXIST when something lies there already (left as it is).
FileIdentity createNewFile(const std::filesystem::path& path);

/// Copies from again into the file at to that this job made (own: its identity when made): cut
/// to from's bytes, given modified (from's modification time when none), flushed to its medium.
/// digest and afterChunk as copyFileInChunks. Never writes through a link or into a file another
/// job made under that name since: throws std::system_error(ESTALE) then, and ENOENT when nothing
/// is there, leaving the name as it is. Throws the other errors as copyFileInChunks.
void copyAgainInChunks(const std::filesystem::path& from, const std::filesystem::path& to,
                       const FileIdentity& own, std::int64_t chunkSize,
                       const std::optional<struct timespec>& modified = std::nullopt,
                       Sha256* digest = nullptr,
                       const std::function<void(std::int64_t written)>& afterChunk = {});

/// Deletes the file at path when it is still the one own names; anything else there (a file
/// another job made under that name since) is left alone. True when it is gone (or was not there).
bool removeOwnFile(const std::filesystem::path& path, const FileIdentity& own);

/// Whether a file (not a link) of that size stands at path and reads back, past the cache, with
/// that SHA-256: those bytes are there, whatever a record says. False when it cannot be read.
bool holdsBytes(const std::filesystem::path& path, std::int64_t size, const std::string& sha,
                std::int64_t chunkSize);

/// Inverts every bit of a file's first byte, so that a read-back no longer matches (the effect of
/// the corruptWrite hook). Every error is ignored; an empty or unopenable file is left unchanged.
void damageFirstByte(const std::filesystem::path& file);

/// The size of the item at path (a symbolic link's own size); 0 when it cannot be read.
std::int64_t fileSize(const std::filesystem::path& path);

/// The modification date of the item at path (a link's own); 1970-01-01T00:00:00Z when it cannot
/// be read.
Date fileModificationDate(const std::filesystem::path& path);

/// Writes bytes to target atomically, creating missing folders. Throws the folder-creation or
/// write error (std::filesystem::filesystem_error); the old target is then untouched.
void writeDataAtomically(std::string_view bytes, const std::filesystem::path& target);

/// Appends to list the relative path ("prefix/name", or "name" at the top) of every file under
/// folder, in listing order (unsorted). Names beginning with "." are left out with everything in
/// them; links are followed, dangling links left out, and a link back to a folder already on the
/// current path is not entered again. Names are kept as the bytes the system gives, valid UTF-8 or
/// not. Never fails: a folder that cannot be listed adds nothing.
void collectRelativePaths(const std::filesystem::path& folder, const std::string& prefix,
                          std::vector<std::string>& list);

/// The number of non-folder entries at every depth under folder, hidden ones included. Links are
/// not descended; a link counts when it leads to something that is not a folder. 0 when the folder
/// cannot be listed; unreadable sub-folders add nothing.
int countRegularFiles(const std::filesystem::path& folder);

}  // namespace vessik
