// Extending a manifest file. A copy's manifest can list hundreds of thousands of files, and a job
// extends it many times: what this process knows of a file it read or wrote (its state on disk,
// the hashes of its entries' merge keys, where its last entry ends) is kept between writes, so an
// append costs the new entries and one copy of the file's bytes made by the kernel, not a parse,
// a merge over every entry and an encoding of the whole.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/backup/store/manifest_reader.hpp"
#include "engine/backup/store/packed_entries.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/lock_wait.hpp"
#include "engine/core/log.hpp"
#include "engine/core/unique_fd.hpp"
#include "engine/core/writer_lock.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

using manifest_cache::FileStamp;

std::uint64_t keyHash(std::string_view path, std::string_view sha) {
  const std::hash<std::string_view> hash;
  return hash(path) ^ (hash(sha) * 0x9E3779B97F4A7C15ull);
}

/// What this process knows of one manifest file, as of the state stamp.
struct Known {
  FileStamp stamp;
  int version = 1;
  std::size_t count = 0;
  /// The file is byte for byte what the writer writes for its entries: only then are its bytes
  /// taken over. A file that merely ends as the writer ends it may hold another top-level array
  /// (unknown keys are legal) whose last element the new entries would join.
  bool ownLayout = false;
  /// Where the last entry ends in a file of the writer's own layout; nullopt otherwise (or with
  /// no entries), and the next append writes the file whole.
  std::optional<off_t> bodyEnd;
  // keyHash of every entry, sorted: made from a large file in one sort, where a hash set would
  // allocate a node per entry.
  std::vector<std::uint64_t> keys;

  bool mayHold(std::uint64_t key) const {
    return std::binary_search(keys.begin(), keys.end(), key);
  }
  void add(std::vector<std::uint64_t> more) {
    std::sort(more.begin(), more.end());
    if (keys.empty()) {
      keys = std::move(more);
      return;
    }
    std::vector<std::uint64_t> merged;
    merged.reserve(keys.size() + more.size());
    std::merge(keys.begin(), keys.end(), more.begin(), more.end(), std::back_inserter(merged));
    keys = std::move(merged);
  }
};

constexpr std::size_t knownKept = 6;  // files known at most, the least recently used going first

std::mutex knownLock;
std::list<std::pair<std::string, std::shared_ptr<Known>>> knownFiles;  // most recent first

/// What is known of the file in the state stamp, or nullptr.
std::shared_ptr<Known> knownOf(const std::string& file, const FileStamp& stamp) {
  std::lock_guard guard(knownLock);
  for (auto it = knownFiles.begin(); it != knownFiles.end(); ++it) {
    if (it->first != file) continue;
    std::shared_ptr<Known> known = it->second;
    knownFiles.erase(it);
    if (!(known->stamp == stamp)) return nullptr;
    knownFiles.emplace_front(file, known);
    return known;
  }
  return nullptr;
}

void keepKnown(const std::string& file, std::shared_ptr<Known> known) {
  std::lock_guard guard(knownLock);
  std::erase_if(knownFiles, [&](const auto& item) { return item.first == file; });
  knownFiles.emplace_front(file, std::move(known));
  while (knownFiles.size() > knownKept) knownFiles.pop_back();
}

/// Where the entries of a file of size bytes end, when its last bytes are the writer's own end
/// after an entry ("}", entriesEnd, tail); nullopt otherwise.
std::optional<off_t> bodyEndOf(int fd, off_t size, int version) {
  const std::string end = "}" + std::string(manifestText::entriesEnd) + manifestText::tail(version);
  if (size < static_cast<off_t>(end.size())) return std::nullopt;
  std::string found(end.size(), '\0');
  const off_t at = size - static_cast<off_t>(end.size());
  if (::pread(fd, found.data(), found.size(), at) != static_cast<ssize_t>(found.size())) {
    return std::nullopt;
  }
  if (found != end) return std::nullopt;
  return at + 1;
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

constexpr const char* lockName = ".vessik-manifest.lock";

/// The folder the manifest lives in, open for the *at calls and its syncs.
UniqueFd openFolder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) fail("cannot open the manifest's folder", folder, errno);
  return fd;
}

/// What a holder of the lock writes into its file, for whoever waits: "process <pid> (job <ids>)".
std::string holderNote() {
  std::string note = "process " + std::to_string(::getpid());
  const std::vector<std::string> jobs = JobLock::heldHere();
  for (std::size_t i = 0; i < jobs.size(); ++i) note += (i == 0 ? " (job " : ", ") + jobs[i];
  if (!jobs.empty()) note += ')';
  return note;
}

/// Every process's writers of one folder's manifest, one at a time: the folder's WriterLock,
/// held from the read of the old file to the rename of the new one, naming its holder for whoever
/// waits.
WriterLock everyProcessLock(int folder, const fs::path& manifest) {
  return WriterLock(folder, lockName, WriterLock::Named{holderNote(), manifest});
}

/// This process's writers of one folder's manifest, one at a time. A writer holding it may itself
/// wait for another process: a job's wait here hears its stop as that one does.
std::unique_lock<std::mutex> folderLockListening(const fs::path& folder) {
  return lockListening(Manifest::folderLock(folder),
                       LockWait{Manifest::fileURL(folder), ::getpid(), "", "this process"});
}

/// A new file written beside target and put in its place whole: written, synced, renamed over the
/// target, the folder (open as folderFd) synced. Removed again when it is not committed.
class FileBeside {
 public:
  FileBeside(const fs::path& target, int folderFd) : target_(target), folderFd_(folderFd) {
    folder_ = target.parent_path();
    if (folder_.empty()) folder_ = ".";
    // What writers that died before their rename left here goes before another is made.
    const std::string name = target.filename().string();
    removeStaleTemporaries(folder_, [&name](std::string_view of) { return of == name; });
    TemporaryFile made = createTemporaryBeside(target);
    fd_ = made.fd;
    lock_ = made.lock;
    temp_ = std::move(made.path);
    buffer_.reserve(bufferBytes);
  }
  ~FileBeside() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
    ::close(lock_);
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  /// The buffer the bytes to write go into; written out once it holds a megabyte.
  std::string& text() { return buffer_; }
  void flushIfFull() {
    if (buffer_.size() >= bufferBytes) flush();
  }

  /// Copies the first length bytes of the file open as from, through the kernel where it can.
  void copyFrom(int from, off_t length) {
    flush();
    off_t in = 0;
    bool kernel = true;
    while (in < length) {
      const auto want = static_cast<std::size_t>(length - in);
      ssize_t n = -1;
      if (kernel) {
        off_t at = in;
        n = ::copy_file_range(from, &at, fd_, nullptr, want, 0);
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
          kernel = false;
          continue;
        }
      } else {
        char chunk[1 << 16];
        n = ::pread(from, chunk, std::min(want, sizeof chunk), in);
        if (n > 0) writeAll(std::string_view(chunk, static_cast<std::size_t>(n)));
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot copy", target_, errno);
      if (n == 0) fail("cannot copy", target_, EIO);  // the file was cut short under us
      in += n;
    }
  }

  /// Writes what is buffered, syncs, and renames the file over the target. The stamp of the file
  /// written.
  FileStamp commit() {
    flush();
    // Sync before rename: a crash must never leave a half-written manifest under the real name.
    if (fileOps().fullSync(fd_) != 0) fail("cannot sync", target_, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail("cannot sync", target_, errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) fail("cannot close", target_, errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot rename", target_, errno);
    committed_ = true;
    // The rename itself lives in the folder; sync it so the new name survives a power cut. Until
    // it is synced the new entries are not on the drive for sure: a failed sync fails the write,
    // so that the journal keeps its records. (EINVAL: a file system that cannot sync folders.)
    if (fileOps().fullSync(folderFd_) != 0 && errno != EINVAL) {
      fail("cannot sync the manifest's folder", target_, errno);
    }
    return FileStamp::of(st);
  }

 private:
  static constexpr std::size_t bufferBytes = 1 << 20;

  void flush() {
    writeAll(buffer_);
    buffer_.clear();
  }
  void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot write", target_, errno);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  fs::path target_;
  fs::path folder_;
  fs::path temp_;
  int folderFd_;
  int fd_ = -1;
  int lock_ = -1;  // the temporary file is this writer's until it is renamed or removed
  bool committed_ = false;
  std::string buffer_;
};

/// Appends an entry to the file's text, as a failure to encode it is reported.
void encodeInto(std::string& out, const ManifestEntry& entry, bool first, const fs::path& file) {
  try {
    appendEncodedEntry(out, entry, first);
  } catch (const json::JsonError& e) {
    throw fs::filesystem_error(std::string("cannot encode the manifest: ") + e.what(), file,
                               std::make_error_code(std::errc::illegal_byte_sequence));
  }
}

std::string standardizedFile(const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) absolute = folder;
  return Manifest::fileURL(absolute.lexically_normal()).lexically_normal().string();
}

/// One try of appendEntries under the folder's lock: the number of entries written. nullopt, having
/// written nothing, when the file changed while it was looked at (another process's write): what
/// is known of it is forgotten.
std::optional<std::size_t> appendOnce(const std::vector<ManifestEntry>& entries,
                                      const fs::path& folder, const fs::path& reached, int folderFd,
                                      std::shared_ptr<const PackedEntries>* addedOut) {
  const fs::path file = Manifest::fileURL(reached);
  const std::string key = standardizedFile(folder);
  const auto changed = [&] {
    keepKnown(key, std::make_shared<Known>());
    return std::optional<std::size_t>();
  };
  // The file as the cache holds it, read through the folder reached. A file that cannot be opened
  // or read (the drive just went, no handle left) fails the write: only bytes that do not decode
  // make a file unreadable. nullopt when it is gone (or a folder stands at its name).
  int readError = 0;
  const auto readHeld = [&] {
    readError = 0;
    std::optional<manifest_cache::Held> read = manifest_cache::held(folder, reached, &readError);
    if (!read && readError != ENOENT && readError != EISDIR) {
      fail("cannot read the manifest", file, readError);
    }
    return read;
  };

  struct stat st {};
  const bool present = ::lstat(file.c_str(), &st) == 0;
  if (!present && errno != ENOENT) fail("cannot read the manifest", file, errno);
  std::shared_ptr<Known> known = present ? knownOf(key, FileStamp::of(st)) : nullptr;
  std::optional<manifest_cache::Held> held;
  bool unreadable = false;
  if (present && !known) {
    held = readHeld();
    if (!held && readError == ENOENT) return changed();  // gone since it was looked at
    unreadable = !held || !held->readable;
    if (!unreadable) {
      known = std::make_shared<Known>();
      known->stamp = held->stamp;
      known->version = held->version;
      known->ownLayout = held->ownLayout;
      known->count = held->count;
      std::vector<std::uint64_t> keys;
      keys.reserve(held->count);
      held->forEachKey(
          [&](std::string_view path, std::string_view sha) { keys.push_back(keyHash(path, sha)); });
      known->add(std::move(keys));
    }
  }
  if (!known) known = std::make_shared<Known>();  // no file, or one that is no manifest

  // The entries not recorded yet, the first of a repeated key winning. A key whose hash the file
  // knows is looked for among the file's entries, all of them in one pass.
  std::vector<const ManifestEntry*> adding;
  {
    std::unordered_set<std::string> added;
    std::unordered_set<std::string> toCheck;
    for (const ManifestEntry& entry : entries) {
      if (known->mayHold(keyHash(entry.path, entry.sha256))) toCheck.insert(entry.mergeKey());
    }
    if (!toCheck.empty()) {
      if (!held || !(held->stamp == known->stamp)) held = readHeld();
      if (!held || !(held->stamp == known->stamp)) return changed();
      std::string text;
      held->forEachKey([&](std::string_view path, std::string_view sha) {
        text.assign(path).append("|").append(sha);
        if (toCheck.contains(text)) added.insert(text);
      });
    }
    for (const ManifestEntry& entry : entries) {
      if (added.insert(entry.mergeKey()).second) adding.push_back(&entry);
    }
  }

  // The file as it stands, when its bytes can be taken over: still the state known.
  int old = -1;
  struct OldClose {
    int& fd;
    ~OldClose() {
      if (fd >= 0) ::close(fd);
    }
  } closeOld{old};
  std::optional<off_t> bodyEnd;
  if (present && !unreadable && known->count > 0 && known->ownLayout) {
    old = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat now {};
    if (old >= 0 && ::fstat(old, &now) == 0 && FileStamp::of(now) == known->stamp) {
      if (!known->bodyEnd) known->bodyEnd = bodyEndOf(old, now.st_size, known->version);
      bodyEnd = known->bodyEnd;
    }
  }
  // Written whole: the entries of the file, read from the cache.
  if (present && !unreadable && !bodyEnd && known->count > 0) {
    if (!held || !(held->stamp == known->stamp)) held = readHeld();
    if (!held || !held->readable || !(held->stamp == known->stamp)) return changed();
    known->count = held->count;
  }

  // A file we could not read may still hold the only record of earlier copies: keep it aside
  // rather than replace it with a manifest that knows only the new entries.
  std::optional<fs::path> aside;
  if (unreadable) {
    aside = moveAsideUnreadable(file);
    if (!aside) {
      throw fs::filesystem_error("cannot move the unreadable manifest aside", file,
                                 std::make_error_code(std::errc::io_error));
    }
  }
  const FileStamp before = known->stamp;
  std::size_t count = unreadable ? 0 : known->count;
  FileStamp after;
  try {
    FileBeside out(file, folderFd);
    std::string& text = out.text();
    if (bodyEnd) {
      out.copyFrom(old, *bodyEnd);
    } else {
      text += manifestText::head;
      if (count > 0) {
        text += '[';
        bool first = true;
        held->forEach([&](const ManifestEntry& entry) {
          encodeInto(text, entry, first, file);
          first = false;
          out.flushIfFull();
        });
      }
    }
    for (const ManifestEntry* entry : adding) {
      if (count == 0) text += '[';
      encodeInto(text, *entry, count == 0, file);
      ++count;
      out.flushIfFull();
    }
    text += count == 0 ? manifestText::noEntries : manifestText::entriesEnd;
    text += manifestText::tail(unreadable ? 1 : known->version);
    after = out.commit();
  } catch (...) {
    if (aside) {
      std::error_code ec;
      fs::rename(*aside, file, ec);
      if (!ec) logf("put the unreadable file {} back after a failed write", file.string());
    }
    throw;
  }

  auto next = std::make_shared<Known>();
  next->ownLayout = true;
  if (!unreadable) {
    next->keys = std::move(known->keys);
    next->version = known->version;
  }
  std::vector<std::uint64_t> added;
  added.reserve(adding.size());
  for (const ManifestEntry* entry : adding) added.push_back(keyHash(entry->path, entry->sha256));
  next->add(std::move(added));
  next->stamp = after;
  next->count = count;
  if (count > 0) {
    next->bodyEnd = after.size - static_cast<off_t>(manifestText::entriesEnd.size() +
                                                    manifestText::tail(next->version).size());
  }
  keepKnown(key, next);

  std::shared_ptr<const PackedEntries> packed = manifest_cache::packedAsRead(adding);
  if (present && !unreadable) {
    manifest_cache::extended(folder, before, packed, static_cast<std::size_t>(after.size));
  } else {
    manifest_cache::stored(folder, packed, static_cast<std::size_t>(after.size));
  }
  if (addedOut) *addedOut = std::move(packed);
  return count;
}

}  // namespace

void Manifest::removeDeadLock(const fs::path& reached) {
  WriterLock::removeDead(reached, lockName);
}

std::size_t Manifest::appendEntries(const std::vector<ManifestEntry>& entries,
                                    const fs::path& folder) {
  return appendEntries(entries, folder, folder);
}

std::size_t Manifest::appendEntries(const std::vector<ManifestEntry>& entries,
                                    const fs::path& folder, const fs::path& reached,
                                    std::shared_ptr<const PackedEntries>* added) {
  fs::create_directories(reached);
  const UniqueFd open = openFolder(reached);
  // The files the entries name were placed below the folder before this call: their names must be
  // on the drive before a manifest that lists them is, or a power cut could leave entries for
  // files that are not there (a folder's own sync is not enough on FAT and exFAT drives).
  if (fileOps().syncFileSystem(open.get()) != 0) {
    fail("cannot sync the drive", fileURL(folder), errno);
  }
  const auto lock = folderLockListening(folder);
  const WriterLock everyProcess = everyProcessLock(open.get(), fileURL(folder));
  for (int attempt = 1;; ++attempt) {
    if (std::optional<std::size_t> count =
            appendOnce(entries, folder, reached, open.get(), added)) {
      return *count;
    }
    if (attempt == 3) {
      throw fs::filesystem_error("the manifest kept changing while it was written", fileURL(folder),
                                 std::make_error_code(std::errc::resource_unavailable_try_again));
    }
  }
}

bool Manifest::rewriteEntries(const fs::path& folder, const fs::path& reached,
                              const std::function<bool(std::vector<ManifestEntry>&)>& change) {
  const UniqueFd open = openFolder(reached);
  const fs::path file = fileURL(reached);
  // The files the new paths name were moved there before this call: their names go onto the drive
  // before a manifest that lists them does.
  if (fileOps().syncFileSystem(open.get()) != 0) {
    fail("cannot sync the drive", fileURL(folder), errno);
  }
  const auto lock = folderLockListening(folder);
  const WriterLock everyProcess = everyProcessLock(open.get(), fileURL(folder));
  // What writers that died before their rename left goes, whether or not this one writes.
  const std::string name(fileName);
  removeStaleTemporaries(reached, [&name](std::string_view of) { return of == name; });
  int readError = 0;
  const std::optional<manifest_cache::Held> held =
      manifest_cache::held(folder, reached, &readError);
  if (!held) {
    if (readError == ENOENT || readError == EISDIR) return false;
    fail("cannot read the manifest", file, readError);
  }
  if (!held->readable) {
    // Its records must not be lost: the next append sets it aside, this rewrite leaves it.
    logf("leaves a manifest that cannot be read unchanged: {}", file.string());
    return false;
  }
  std::vector<ManifestEntry> entries;
  entries.reserve(held->count);
  held->forEach([&](const ManifestEntry& entry) { entries.push_back(entry); });
  if (!change(entries)) return false;

  FileBeside out(file, open.get());
  std::string& text = out.text();
  text += manifestText::head;
  bool first = true;
  for (const ManifestEntry& entry : entries) {
    if (first) text += '[';
    encodeInto(text, entry, first, file);
    first = false;
    out.flushIfFull();
  }
  text += entries.empty() ? manifestText::noEntries : manifestText::entriesEnd;
  text += manifestText::tail(held->version);
  out.commit();
  // What this process knew of the old file no longer holds; the cache finds the new file by its
  // stamp and reads it again.
  keepKnown(standardizedFile(folder), std::make_shared<Known>());
  return true;
}

}  // namespace vessik
