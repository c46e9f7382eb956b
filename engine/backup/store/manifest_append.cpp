// Appending entries to a manifest file, and clearing what a dead writer left beside it.
// A copy's manifest can list hundreds of thousands of files and a job extends it many times, so
// what this process knows of a file (its state, its keys, where its last entry ends) is kept
// between writes, and a file in the writer's own layout is extended in place: an append costs the
// new entries, not the archive. A torn end a power cut left is cut by the next write.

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
#include <numeric>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/backup/store/manifest_reader.hpp"
#include "engine/backup/store/manifest_writers.hpp"
#include "engine/backup/store/packed_entries.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/lock_wait.hpp"
#include "engine/core/log.hpp"
#include "engine/core/record_file.hpp"
#include "engine/core/unique_fd.hpp"
#include "engine/core/writer_lock.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

using manifest_cache::FileStamp;
using manifest_detail::fail;
using manifest_detail::FileBeside;
using manifest_detail::FileInPlace;
using manifest_detail::removeDeadTemporaries;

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
  /// The file breaks off after its entries here (manifest_cache::Held::tornAt, tornClean).
  std::optional<off_t> tornAt;
  bool tornClean = false;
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
    // Merged in place, in the room made with the first keys: a merged copy would make the pages
    // of a large file's keys anew at every append, each costing more than the keys it holds.
    const std::size_t before = keys.size();
    keys.insert(keys.end(), more.begin(), more.end());
    std::inplace_merge(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(before),
                       keys.end());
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

/// What is known of a readable file as the cache holds it. Its keys are sorted as they are
/// gathered: put by their first bits into buckets of a few dozen each (the hashes spread evenly),
/// each bucket then sorted on its own. One sort of an archive's keys took most of its first append.
std::shared_ptr<Known> knownFrom(const manifest_cache::Held& held) {
  auto known = std::make_shared<Known>();
  known->stamp = held.stamp;
  known->version = held.version;
  known->ownLayout = held.ownLayout;
  known->tornAt = held.tornAt;
  known->tornClean = held.tornClean;
  known->count = held.count;
  int bits = 1;
  while (bits < 16 && (std::size_t{1} << (bits + 5)) < held.count) ++bits;
  const int shift = 64 - bits;
  // Where each bucket starts, then where its next key goes.
  std::vector<std::size_t> at((std::size_t{1} << bits) + 1, 0);
  held.forEachKeyHash([&](std::uint64_t key) { ++at[(key >> shift) + 1]; });
  std::partial_sum(at.begin(), at.end(), at.begin());
  std::vector<std::uint64_t>& keys = known->keys;
  // With room for a run's appends, merged in place (Known::add); unwritten room is no memory.
  keys.reserve(at.back() + at.back() / 4 + 4096);
  keys.resize(at.back());
  held.forEachKeyHash([&](std::uint64_t key) { keys[at[key >> shift]++] = key; });
  // Each bucket now ends where the next one starts.
  auto from = keys.begin();
  for (std::size_t bucket = 0; bucket + 1 < at.size(); ++bucket) {
    const auto to = keys.begin() + static_cast<std::ptrdiff_t>(at[bucket]);
    std::sort(from, to);
    from = to;
  }
  return known;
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

/// Whether the file ends as the writer ends it ("version" and "}" last), which a torn end does
/// not; false also when it cannot be read, and for a missing file true: nothing to cut.
bool endsAsWritten(const fs::path& file) {
  const UniqueFd fd(openRecordFile(file));
  if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  char last[40];
  const off_t want = std::min<off_t>(st.st_size, sizeof last);
  if (::pread(fd.get(), last, static_cast<std::size_t>(want), st.st_size - want) != want) {
    return false;
  }
  const std::string_view end(last, static_cast<std::size_t>(want));
  const std::size_t version = end.rfind(",\n  \"version\" : ");
  return version != std::string_view::npos && end.ends_with("\n}");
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
  const auto readHeld = [&](bool keysEnough = false) {
    readError = 0;
    std::optional<manifest_cache::Held> read =
        manifest_cache::held(folder, reached, &readError, keysEnough);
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
    held = readHeld(true);
    if (!held && readError == ENOENT) return changed();  // gone since it was looked at
    unreadable = !held || !held->readable;
    if (!unreadable) known = knownFrom(*held);
  }
  if (!known) known = std::make_shared<Known>();  // no file, or one that is no manifest

  // The entries not recorded yet, the first of a repeated key winning. A key whose hash the file
  // knows is looked for among the file's entries, all of them in one pass.
  std::vector<const ManifestEntry*> adding;
  {
    // Every entry's key (ManifestEntry::mergeKey) in one buffer, looked at through views: a set of
    // key strings cost an allocation or more an entry.
    std::string keyBytes;
    std::size_t total = 0;
    for (const ManifestEntry& entry : entries) total += entry.path.size() + 1 + entry.sha256.size();
    keyBytes.reserve(total);
    for (const ManifestEntry& entry : entries) {
      keyBytes.append(entry.path).append("|").append(entry.sha256);
    }
    std::vector<std::string_view> keys;
    keys.reserve(entries.size());
    std::size_t at = 0;
    for (const ManifestEntry& entry : entries) {
      const std::size_t length = entry.path.size() + 1 + entry.sha256.size();
      keys.push_back(std::string_view(keyBytes).substr(at, length));
      at += length;
    }
    std::unordered_set<std::string_view> inFile;
    std::unordered_set<std::string_view> toCheck;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (known->mayHold(keyHash(entries[i].path, entries[i].sha256))) toCheck.insert(keys[i]);
    }
    if (!toCheck.empty()) {
      if (!held || !held->whole || !(held->stamp == known->stamp)) held = readHeld();
      if (!held || !(held->stamp == known->stamp)) return changed();
      std::string text;
      held->forEachKey([&](std::string_view path, std::string_view sha) {
        text.assign(path).append("|").append(sha);
        if (auto found = toCheck.find(text); found != toCheck.end()) inFile.insert(*found);
      });
    }
    // The first of a repeated key wins: the entries by key, then by place, each after an equal
    // one left out.
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
    });
    std::vector<bool> repeated(entries.size(), false);
    for (std::size_t k = 1; k < order.size(); ++k) {
      repeated[order[k]] = keys[order[k]] == keys[order[k - 1]];
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!repeated[i] && (inFile.empty() || !inFile.contains(keys[i])))
        adding.push_back(&entries[i]);
    }
  }

  // A file whose entries break off, what follows holding an entry's end, was damaged there (or
  // written otherwise): its bytes are kept aside, and the entries before the break written whole.
  const bool damaged = known->tornAt && !known->tornClean;
  const FileStamp before = known->stamp;
  std::size_t count = unreadable ? 0 : known->count;
  FileStamp after;

  // The file as it stands, when its bytes can be kept and the new entries written over its end:
  // still the state known, in the writer's own layout or cut short after its entries.
  std::optional<FileInPlace> inPlace;
  if (present && !unreadable && !damaged && known->count > 0 && known->version == 1 &&
      (known->ownLayout || known->tornAt)) {
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat now {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &now) == 0 && FileStamp::of(now) == known->stamp) {
      if (!known->bodyEnd) {
        known->bodyEnd = known->tornAt ? known->tornAt : bodyEndOf(fd.get(), now.st_size, 1);
      }
      if (known->bodyEnd && adding.empty() && !known->tornAt) {
        // Nothing to add to a whole file: it already holds what would be written.
        removeDeadTemporaries(file.parent_path());
        return count;
      }
      if (known->bodyEnd) {
        removeDeadTemporaries(file.parent_path());
        inPlace.emplace(std::move(fd), *known->bodyEnd, now.st_size, file);
      }
    }
  }
  if (inPlace) {
    std::string& text = inPlace->text();
    for (const ManifestEntry* entry : adding) {
      encodeInto(text, *entry, false, file);
      ++count;
      inPlace->flushIfFull();
    }
    text += manifestText::entriesEnd;
    text += manifestText::tail(1);
    after = inPlace->commit();
  } else {
    // Written whole: the entries of the file, read from the cache.
    if (present && !unreadable && known->count > 0) {
      if (!held || !held->whole || !(held->stamp == known->stamp)) held = readHeld();
      if (!held || !held->readable || !(held->stamp == known->stamp)) return changed();
      count = known->count = held->count;
    }
    // A file we could not read may still hold the only record of earlier copies: keep it aside
    // rather than replace it with a manifest that knows only the new entries.
    std::optional<fs::path> aside;
    if (unreadable || damaged) {
      aside = moveAsideUnreadable(file);
      if (!aside) {
        throw fs::filesystem_error("cannot move the unreadable manifest aside", file,
                                   std::make_error_code(std::errc::io_error));
      }
    }
    try {
      FileBeside out(file, folderFd);
      std::string& text = out.text();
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
    manifest_cache::extended(folder, before, packed, static_cast<std::size_t>(after.size),
                             count - adding.size());
  } else {
    manifest_cache::stored(folder, packed, static_cast<std::size_t>(after.size));
  }
  if (addedOut) *addedOut = std::move(packed);
  return count;
}

}  // namespace

void Manifest::clearDeadWriter(const fs::path& reached) {
  WriterLock::removeDead(reached, lockName);
  // A writer cut short in an append leaves a torn end, which readers pass over and the next append
  // cuts; a job holding the drive cuts it now, so that the file is whole again for every reader
  // even when nothing more is written to it.
  if (endsAsWritten(fileURL(reached))) return;
  const std::optional<manifest_cache::Held> held =
      manifest_cache::held(reached, reached, nullptr, true);
  if (!held || !held->tornAt || !held->tornClean) return;
  try {
    appendEntries({}, reached, reached);
    logf("cut the torn end of {}", fileURL(reached).string());
  } catch (const std::exception& error) {
    logf("could not cut the torn end of {}: {}", fileURL(reached).string(), error.what());
  }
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
  removeDeadTemporaries(reached);
  int readError = 0;
  const std::optional<manifest_cache::Held> held =
      manifest_cache::held(folder, reached, &readError);
  if (!held) {
    if (readError == ENOENT || readError == EISDIR) return false;
    fail("cannot read the manifest", file, readError);
  }
  if (!held->readable || (held->tornAt && !held->tornClean)) {
    // Its records must not be lost: the next append sets it aside, this rewrite leaves it. (A
    // torn end is rewritten without its remains, as an append cuts it.)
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
