#include "engine/backup/store/manifest_cache.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "engine/backup/store/manifest_reader.hpp"
#include "engine/backup/store/packed_entries.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"
#include "engine/core/record_file.hpp"

namespace fs = std::filesystem;

namespace vessik::manifest_cache {

namespace {

constexpr std::size_t kept = 6;  // manifests held at most, the least recently used going first

// A manifest this large is scanned in parts at once, each part at least this large.
constexpr std::size_t partBytesAtLeast = 1 << 20;
constexpr std::size_t partsAtMost = 8;

using Packed = PackedEntries;

/// Entries of a file in the writer's form known by what a run asks of all of them: their size,
/// their key's hash, and where each starts in the file, to be read from there when its size is
/// looked for: 24 bytes an entry, where a packed entry takes its texts and more. In parts, as
/// the file was scanned, in file order.
struct Keys {
  std::vector<WrittenKeys> parts;

  std::size_t count() const {
    std::size_t n = 0;
    for (const WrittenKeys& part : parts) n += part.count();
    return n;
  }
};

/// Where a file of that size is cut to be scanned in parts, each of partBytesAtLeast or more: as
/// many as half the processors this process may run on, a run's copies being scanned two at once
/// (more parts than processors cost more than they save: each part's first writes to its pages
/// and reads of the file then compete).
std::vector<off_t> cutsFor(off_t fileSize) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const std::size_t running = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0
                                  ? static_cast<std::size_t>(CPU_COUNT(&cpus))
                                  : 1;
  const auto size = static_cast<std::size_t>(std::max<off_t>(fileSize, 0));
  const std::size_t parts =
      std::max<std::size_t>(std::min({running / 2, size / partBytesAtLeast, partsAtMost}), 1);
  std::vector<off_t> cuts;
  for (std::size_t k = 1; k < parts; ++k) cuts.push_back(static_cast<off_t>(size / parts * k));
  return cuts;
}

/// The entries of the sizes last asked for of a file held by keys, read from it: a plan made
/// again over the same card does not read them again.
struct SizesRead {
  std::mutex lock;
  std::unordered_set<std::int64_t> sizes;
  std::shared_ptr<const PackedEntries> entries;
};

/// A manifest's entries: the file as read (by key only, or packed), then what this process
/// appended to it since (packed).
struct Entries {
  int version = 1;
  bool readable = false;  // false: the file is there but is not a manifest
  bool ownLayout = false;
  std::optional<off_t> tornAt;  // as Held's
  bool tornClean = false;
  std::shared_ptr<const Keys> keys;  // the file's entries as read, when not packed
  std::shared_ptr<SizesRead> sizesRead = std::make_shared<SizesRead>();  // with keys
  std::vector<std::shared_ptr<const Packed>> parts;

  std::size_t count() const {
    std::size_t n = keys ? keys->count() : 0;
    for (const auto& part : parts) n += part->count();
    return n;
  }
};

struct Cached {
  std::string file;
  FileStamp stamp;
  std::shared_ptr<const Entries> entries;
};

std::mutex lock;
std::list<Cached> cache;  // most recently used first

std::string keyOf(const fs::path& folder) { return Manifest::fileURL(folder).lexically_normal(); }

std::shared_ptr<const Entries> lookUp(const std::string& file, const FileStamp& stamp) {
  std::lock_guard guard(lock);
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->file != file) continue;
    if (!(it->stamp == stamp)) {
      cache.erase(it);
      return nullptr;
    }
    cache.splice(cache.begin(), cache, it);
    return it->entries;
  }
  return nullptr;
}

void keep(Cached entry) {
  std::lock_guard guard(lock);
  std::erase_if(cache, [&](const Cached& c) { return c.file == entry.file; });
  cache.push_front(std::move(entry));
  while (cache.size() > kept) cache.pop_back();
}

/// The folder's manifest file's entries: from the cache when the file is unchanged, else read and
/// parsed (and kept). The file is opened at reached and known by folder. stampOut: the state read.
/// nullptr when the file is missing or cannot be read, with the system's error in *error.
/// keysEnough: a file of the writer's form may be held by its entries' keys only (Entries::keys).
std::shared_ptr<const Entries> entriesOf(const fs::path& folder, const fs::path& reached,
                                         FileStamp* stampOut = nullptr, int* error = nullptr,
                                         bool keysEnough = false) {
  const std::string file = keyOf(folder);
  const auto failed = [&](int code) {
    if (error) *error = code;
    return nullptr;
  };
  const fs::path path = Manifest::fileURL(reached);
  int fd = openRecordFile(path);
  if (fd < 0 && (errno == ELOOP || errno == EINVAL)) {
    // A link, a FIFO or a device at the manifest's name is there but is no manifest: read as
    // none, and set aside by the next append. Never followed nor waited on.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failed(errno);
    if (stampOut) *stampOut = FileStamp::of(st);
    return std::make_shared<Entries>();
  }
  if (fd < 0) return failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return failed(code);
  }
  const FileStamp stamp = FileStamp::of(st);
  if (stampOut) *stampOut = stamp;
  if (auto hit = lookUp(file, stamp); hit && (keysEnough || !hit->keys)) {
    ::close(fd);
    return hit;
  }

  // The stamp is the opened file's own, so what is kept matches what was read. The file is read
  // a chunk at a time as it is parsed: a large manifest's text is never held whole.
  auto packed = std::make_shared<Packed>();
  auto keys = std::make_shared<Keys>();
  auto entries = std::make_shared<Entries>();
  if (!keysEnough) packed->reserveFor(static_cast<std::size_t>(st.st_size));
  const ManifestSink sink{[&](ManifestEntry&& entry) { packed->add(entry); },
                          [&] { packed->clear(); }};
  // The writer's own form is scanned straight; any other is parsed from the start.
  bool readFailed = false;
  const auto scanWritten = [&](WrittenBreak* broke) {
    if (!keysEnough) return readWrittenForm(fd, sink, readFailed, broke);
    return readWrittenKeysInParts(fd, cutsFor(st.st_size), keys->parts, readFailed, broke);
  };
  WrittenBreak broke;
  const std::optional<int> written = scanWritten(&broke);
  bool byKeys = keysEnough && written;
  if (written) {
    entries->version = *written;
    entries->readable = true;
    entries->ownLayout = true;
  } else {
    sink.restart();
    FileChars chars(fd, ::lseek(fd, 0, SEEK_SET) != 0);
    try {
      entries->version =
          readManifestEntries(FileChars::Iterator{&chars}, FileChars::Iterator{}, sink);
      entries->readable = true;
    } catch (const json::DecodeError&) {
      packed = std::make_shared<Packed>();
      entries->version = 1;
    } catch (const nlohmann::json::exception&) {
      packed = std::make_shared<Packed>();
      entries->version = 1;
    }
    readFailed = readFailed || chars.failed();
    // The writer's form through whole entries, then bytes that end it no way: an append in place
    // cut short (its process killed, the power cut) or being written now by another process. The
    // entries before the break are what the file recorded before that append, or what it had
    // written of it: the files an append names are on the drive before it starts.
    if (!entries->readable && broke.entries > 0 && !readFailed) {
      sink.restart();
      if (::lseek(fd, 0, SEEK_SET) == 0) {
        WrittenBreak again;
        scanWritten(&again);
        if (!readFailed && again.after == broke.after) {
          byKeys = keysEnough;
          entries->readable = true;
          entries->tornAt = broke.after;
          entries->tornClean = !holdsEntryEnd(fd, broke.after, readFailed);
        } else {
          packed = std::make_shared<Packed>();
        }
      } else {
        readFailed = true;
      }
    }
  }
  ::close(fd);
  if (readFailed) return failed(EIO);  // unreadable now; not kept, so the next read tries again
  if (byKeys) {
    entries->keys = std::move(keys);
  } else {
    packed->shrink();
    entries->parts.push_back(std::move(packed));
  }
  keep(Cached{file, stamp, entries});
  return entries;
}

/// The entries of the file held by keys whose size is in sizes, packed, read again from the file
/// at their offsets. nullptr when the file is no longer the state they were read from.
std::shared_ptr<const Packed> packedOfSizes(const fs::path& folder, const FileStamp& stamp,
                                            const Keys& keys,
                                            const std::unordered_set<std::int64_t>& sizes) {
  std::vector<off_t> offsets;
  std::size_t bytes = 0;       // of the file, taken by those entries
  std::optional<off_t> taken;  // where the entry last taken starts, until the next one's start
  for (const WrittenKeys& part : keys.parts) {
    for (std::size_t i = 0; i < part.count(); ++i) {
      const off_t at = part.offsets[i];
      if (taken) bytes += static_cast<std::size_t>(at - *std::exchange(taken, std::nullopt));
      if (!sizes.contains(part.sizes[i])) continue;
      offsets.push_back(at);
      taken = at;
    }
  }
  if (taken) bytes += static_cast<std::size_t>(stamp.size - *taken);
  auto packed = std::make_shared<Packed>();
  if (offsets.empty()) return packed;
  const int fd = openRecordFile(Manifest::fileURL(folder));
  if (fd < 0) return nullptr;
  struct stat st {};
  bool read = ::fstat(fd, &st) == 0 && FileStamp::of(st) == stamp;
  if (read) {
    packed->reserveFor(bytes);
    const ManifestSink sink{[&](ManifestEntry&& entry) { packed->add(entry); }, [] {}};
    read = readWrittenEntriesAt(fd, offsets, sink);
  }
  ::close(fd);
  if (!read) return nullptr;
  packed->shrink();
  return packed;
}

/// The positions of the entries of those sizes in each packed part of entries (none when null).
std::vector<SharedEntries> sharedEntriesOf(const std::shared_ptr<const Entries>& entries,
                                           const std::unordered_set<std::int64_t>& sizes) {
  std::vector<SharedEntries> out;
  if (!entries) return out;
  for (const auto& part : entries->parts) {
    SharedEntries shared{part, {}};
    for (std::size_t i = 0; i < part->count(); ++i) {
      if (sizes.contains(part->sizeAt(i)))
        shared.positions.push_back(static_cast<std::uint32_t>(i));
    }
    if (!shared.positions.empty()) out.push_back(std::move(shared));
  }
  return out;
}

}  // namespace

FileStamp FileStamp::of(const struct stat& st) {
  return FileStamp{
      st.st_dev, st.st_ino, st.st_size,
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::shared_ptr<const PackedEntries> packedAsRead(
    const std::vector<const ManifestEntry*>& entries) {
  auto packed = std::make_shared<Packed>();
  packed->reserveFor(entries);
  std::string dateText;  // one for all, its memory reused
  for (const ManifestEntry* each : entries) {
    const ManifestEntry& entry = *each;
    if (entry.captureDate.secondsSince1970 == std::floor(entry.captureDate.secondsSince1970)) {
      packed->add(entry);
      continue;
    }
    dateText.clear();
    appendIso8601(dateText, entry.captureDate);
    packed->add(entry, parseIso8601(dateText).value_or(entry.captureDate));
  }
  packed->shrink();
  return packed;
}

Manifest load(const fs::path& folder) {
  std::shared_ptr<const Entries> entries = entriesOf(folder, folder);
  Manifest out;
  if (!entries) return out;
  out.version = entries->version;
  out.entries.reserve(entries->count());
  for (const auto& part : entries->parts) {
    for (std::size_t i = 0; i < part->count(); ++i) out.entries.push_back(part->entryAt(i));
  }
  return out;
}

std::uint64_t keyHash(std::string_view path, std::string_view sha) {
  return vessik::keyHash(path, sha);
}

void warm(const fs::path& folder) {
  try {
    entriesOf(folder, folder, nullptr, nullptr, true);
  } catch (...) {
    // Read again, and fail there, by the call that needs the entries.
  }
}

std::vector<ManifestEntry> entriesOfSizes(const fs::path& folder,
                                          const std::unordered_set<std::int64_t>& sizes) {
  std::vector<ManifestEntry> out;
  for (const SharedEntries& shared : sharedEntriesOfSizes(folder, sizes)) {
    for (std::uint32_t i : shared.positions) out.push_back(shared.part->entryAt(i));
  }
  return out;
}

std::vector<SharedEntries> sharedEntriesOfSizes(const fs::path& folder,
                                                const std::unordered_set<std::int64_t>& sizes) {
  std::vector<SharedEntries> out;
  FileStamp stamp;
  std::shared_ptr<const Entries> entries = entriesOf(folder, folder, &stamp, nullptr, true);
  if (entries && entries->keys) {
    SizesRead& read = *entries->sizesRead;
    std::shared_ptr<const Packed> first;
    {
      std::lock_guard guard(read.lock);
      if (read.entries && std::all_of(sizes.begin(), sizes.end(),
                                      [&](auto size) { return read.sizes.contains(size); })) {
        first = read.entries;
      }
    }
    if (!first) {
      first = packedOfSizes(folder, stamp, *entries->keys, sizes);
      // Changed since it was read: read whole.
      if (!first) return sharedEntriesOf(entriesOf(folder, folder), sizes);
      std::lock_guard guard(read.lock);
      read.sizes = sizes;
      read.entries = first;
    }
    SharedEntries shared{std::move(first), {}};
    for (std::size_t i = 0; i < shared.part->count(); ++i) {
      if (sizes.contains(shared.part->sizeAt(i))) {
        shared.positions.push_back(static_cast<std::uint32_t>(i));
      }
    }
    if (!shared.positions.empty()) out.push_back(std::move(shared));
  }
  for (SharedEntries& shared : sharedEntriesOf(entries, sizes)) out.push_back(std::move(shared));
  return out;
}

std::optional<Held> held(const fs::path& folder, const fs::path& reached, int* error,
                         bool keysEnough) {
  FileStamp stamp;
  std::shared_ptr<const Entries> entries = entriesOf(folder, reached, &stamp, error, keysEnough);
  if (!entries) return std::nullopt;
  Held out;
  out.stamp = stamp;
  out.readable = entries->readable;
  out.ownLayout = entries->ownLayout;
  out.tornAt = entries->tornAt;
  out.tornClean = entries->tornClean;
  out.version = entries->version;
  out.count = entries->count();
  out.forEachKeyHash = [entries](const std::function<void(std::uint64_t)>& each) {
    if (entries->keys) {
      for (const WrittenKeys& part : entries->keys->parts) {
        for (const std::uint64_t hash : part.hashes) each(hash);
      }
    }
    std::string_view path, sha;
    for (const auto& part : entries->parts) {
      for (std::size_t i = 0; i < part->count(); ++i) {
        part->keyAt(i, path, sha);
        each(keyHash(path, sha));
      }
    }
  };
  out.whole = !entries->keys;
  if (!out.whole) return out;
  out.forEach = [entries](const std::function<void(const ManifestEntry&)>& each) {
    for (const auto& part : entries->parts) {
      for (std::size_t i = 0; i < part->count(); ++i) each(part->entryAt(i));
    }
  };
  out.forEachKey = [entries](const std::function<void(std::string_view, std::string_view)>& each) {
    std::string_view path, sha;
    for (const auto& part : entries->parts) {
      for (std::size_t i = 0; i < part->count(); ++i) {
        part->keyAt(i, path, sha);
        each(path, sha);
      }
    }
  };
  return out;
}

void extended(const fs::path& folder, const FileStamp& before,
              std::shared_ptr<const PackedEntries> added, std::size_t fileSize,
              std::size_t countBefore) {
  const std::string file = keyOf(folder);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || static_cast<std::size_t>(st.st_size) != fileSize) return;
  std::shared_ptr<const Entries> known = lookUp(file, before);
  if (!known || !known->readable || known->count() != countBefore) return;
  auto longer = std::make_shared<Entries>(*known);  // shares the parts already packed
  longer->ownLayout = true;
  longer->tornAt.reset();  // the append cut the torn end and wrote the writer's
  if (added && added->count() > 0) longer->parts.push_back(std::move(added));
  keep(Cached{file, FileStamp::of(st), std::move(longer)});
}

void stored(const fs::path& folder, std::shared_ptr<const PackedEntries> entries,
            std::size_t fileSize) {
  const std::string file = keyOf(folder);
  struct stat st {};
  // A file of another size is someone else's write since ours: left to be read again.
  if (::stat(file.c_str(), &st) != 0 || static_cast<std::size_t>(st.st_size) != fileSize) return;
  auto held = std::make_shared<Entries>();
  held->readable = true;
  held->ownLayout = true;
  held->parts.push_back(std::move(entries));
  keep(Cached{file, FileStamp::of(st), std::move(held)});
}

void clear() {
  std::lock_guard guard(lock);
  cache.clear();
}

}  // namespace vessik::manifest_cache
