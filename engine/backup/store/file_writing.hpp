#pragma once
// Writing copies: new files in chunks, rewrites of a job's own file, syncs and file times.
// A new file is never made through a link or over another's file. Failures are thrown as
// std::system_error for the caller to collect. Any thread may call these.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/store/file_identity.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/sha256.hpp"

namespace vessik {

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

/// Inverts every bit of a file's first byte, so that a read-back no longer matches (the effect of
/// the corruptWrite hook). Every error is ignored; an empty or unopenable file is left unchanged.
void damageFirstByte(const std::filesystem::path& file);

/// Writes bytes to target atomically, creating missing folders. Throws the folder-creation or
/// write error (std::filesystem::filesystem_error); the old target is then untouched.
void writeDataAtomically(std::string_view bytes, const std::filesystem::path& target);

}  // namespace vessik
