#pragma once
// Hashing files as the medium holds them: one file, or many with the reading kept ahead.
// A copy is proven by reading it back, so each read first drops the file's cached pages. Any
// thread may call these; a FilesHashing serves one call at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/background_hasher.hpp"
#include "engine/core/chunk_buffer.hpp"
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

/// Whether a file (not a link) of that size stands at path and reads back, past the cache, with
/// that SHA-256: those bytes are there, whatever a record says. False when it cannot be read.
bool holdsBytes(const std::filesystem::path& path, std::int64_t size, const std::string& sha,
                std::int64_t chunkSize);

}  // namespace vessik
