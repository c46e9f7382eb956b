#include "engine/backup/store/manifest_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace fs = std::filesystem;

namespace vessik::manifest_cache {

namespace {

constexpr std::size_t kept = 6;  // manifests held at most, the least recently used going first

/// What identifies one state of a file on disk.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds

  static Stamp of(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size,
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
  }
  bool operator==(const Stamp&) const = default;
};

/// Entries packed one after the other into one buffer: the capture date's bytes, then each text
/// as its length and bytes, the fingerprint after a byte saying whether there is one.
class Packed {
 public:
  int version = 1;

  void add(const ManifestEntry& entry) {
    starts_.push_back(bytes_.size());
    sizes_.push_back(entry.size);
    raw(&entry.captureDate.secondsSince1970, sizeof(double));
    for (const std::string* text :
         {&entry.sha256, &entry.path, &entry.camera, &entry.runId, &entry.originalName}) {
      put(*text);
    }
    const char has = entry.fingerprint ? 1 : 0;
    raw(&has, 1);
    if (entry.fingerprint) put(*entry.fingerprint);
  }
  /// Room for the entries of a file of that many bytes, so that the buffers are not copied as
  /// they grow (the file form takes about twice the bytes of the packed form).
  void reserveFor(std::size_t fileBytes) {
    bytes_.reserve(fileBytes / 2);
    starts_.reserve(fileBytes / 256);
    sizes_.reserve(fileBytes / 256);
  }
  void clear() {
    starts_.clear();
    sizes_.clear();
    bytes_.clear();
  }
  void shrink() {
    starts_.shrink_to_fit();
    sizes_.shrink_to_fit();
    bytes_.shrink_to_fit();
  }

  std::size_t count() const { return sizes_.size(); }
  std::int64_t sizeAt(std::size_t i) const { return sizes_[i]; }
  ManifestEntry entryAt(std::size_t i) const {
    const char* at = bytes_.data() + starts_[i];
    ManifestEntry entry;
    entry.size = sizes_[i];
    std::memcpy(&entry.captureDate.secondsSince1970, at, sizeof(double));
    at += sizeof(double);
    for (std::string* text :
         {&entry.sha256, &entry.path, &entry.camera, &entry.runId, &entry.originalName}) {
      at = take(at, *text);
    }
    if (*at++ != 0) take(at, entry.fingerprint.emplace());
    return entry;
  }
  Manifest manifest() const {
    Manifest out;
    out.version = version;
    out.entries.reserve(count());
    for (std::size_t i = 0; i < count(); ++i) out.entries.push_back(entryAt(i));
    return out;
  }

 private:
  void raw(const void* data, std::size_t n) { bytes_.append(static_cast<const char*>(data), n); }
  void put(const std::string& text) {
    const std::uint32_t n = static_cast<std::uint32_t>(text.size());
    raw(&n, sizeof n);
    bytes_ += text;
  }
  static const char* take(const char* at, std::string& text) {
    std::uint32_t n = 0;
    std::memcpy(&n, at, sizeof n);
    at += sizeof n;
    text.assign(at, n);
    return at + n;
  }

  std::vector<std::size_t> starts_;
  std::vector<std::int64_t> sizes_;
  std::string bytes_;
};

struct Cached {
  std::string file;
  Stamp stamp;
  bool readable = false;  // false: the file is there but is not a manifest
  std::shared_ptr<const Packed> packed;
};

std::mutex lock;
std::list<Cached> cache;  // most recently used first

std::string keyOf(const fs::path& folder) { return Manifest::fileURL(folder).lexically_normal(); }

std::shared_ptr<const Packed> lookUp(const std::string& file, const Stamp& stamp, bool& readable) {
  std::lock_guard guard(lock);
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->file != file) continue;
    if (!(it->stamp == stamp)) {
      cache.erase(it);
      return nullptr;
    }
    cache.splice(cache.begin(), cache, it);
    readable = it->readable;
    return it->packed;
  }
  return nullptr;
}

void keep(Cached entry) {
  std::lock_guard guard(lock);
  std::erase_if(cache, [&](const Cached& c) { return c.file == entry.file; });
  cache.push_front(std::move(entry));
  while (cache.size() > kept) cache.pop_back();
}

/// The folder's manifest, packed: from the cache when its file is unchanged, else read and
/// parsed (and kept). Empty when the file is missing or is not a manifest; readable says which.
std::shared_ptr<const Packed> packedOf(const fs::path& folder, bool* readableOut = nullptr) {
  static const auto empty = std::make_shared<const Packed>();
  const std::string file = keyOf(folder);
  bool readable = false;
  if (readableOut) *readableOut = false;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return empty;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return empty;
  }
  const Stamp stamp = Stamp::of(st);
  if (auto hit = lookUp(file, stamp, readable)) {
    ::close(fd);
    if (readableOut) *readableOut = readable;
    return hit;
  }

  // The stamp is the opened file's own, so what is kept matches what was read. The file is read
  // a chunk at a time as it is parsed: a large manifest's text is never held whole.
  FileChars chars(fd);
  auto packed = std::make_shared<Packed>();
  packed->reserveFor(static_cast<std::size_t>(st.st_size));
  try {
    packed->version = readManifestEntries(
        FileChars::Iterator{&chars}, FileChars::Iterator{},
        ManifestSink{[&](ManifestEntry&& entry) { packed->add(entry); }, [&] { packed->clear(); }});
    readable = true;
  } catch (const json::DecodeError&) {
    packed = std::make_shared<Packed>();
  } catch (const nlohmann::json::exception&) {
    packed = std::make_shared<Packed>();
  }
  ::close(fd);
  if (chars.failed()) return empty;  // unreadable now; not kept, so the next read tries again
  packed->shrink();
  keep(Cached{file, stamp, readable, packed});
  if (readableOut) *readableOut = readable;
  return packed;
}

}  // namespace

Manifest load(const fs::path& folder) { return packedOf(folder)->manifest(); }

std::vector<ManifestEntry> entriesOfSizes(const fs::path& folder,
                                          const std::unordered_set<std::int64_t>& sizes) {
  std::shared_ptr<const Packed> packed = packedOf(folder);
  std::vector<ManifestEntry> entries;
  for (std::size_t i = 0; i < packed->count(); ++i) {
    if (sizes.contains(packed->sizeAt(i))) entries.push_back(packed->entryAt(i));
  }
  return entries;
}

std::optional<Manifest> unchanged(const fs::path& folder) {
  const std::string file = keyOf(folder);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  bool readable = false;
  std::shared_ptr<const Packed> packed = lookUp(file, Stamp::of(st), readable);
  if (!packed || !readable) return std::nullopt;
  return packed->manifest();
}

void stored(const fs::path& folder, const Manifest& manifest, std::size_t fileSize) {
  const std::string file = keyOf(folder);
  struct stat st {};
  // A file of another size is someone else's write since ours: left to be read again.
  if (::stat(file.c_str(), &st) != 0 || static_cast<std::size_t>(st.st_size) != fileSize) return;
  auto packed = std::make_shared<Packed>();
  packed->version = manifest.version;
  for (const ManifestEntry& entry : manifest.entries) {
    if (entry.captureDate.secondsSince1970 == std::floor(entry.captureDate.secondsSince1970)) {
      packed->add(entry);
      continue;
    }
    // The file holds dates in whole seconds: kept as a reader of the file would find them.
    ManifestEntry asRead = entry;
    asRead.captureDate = parseIso8601(iso8601(entry.captureDate)).value_or(entry.captureDate);
    packed->add(asRead);
  }
  packed->shrink();
  keep(Cached{file, Stamp::of(st), true, std::move(packed)});
}

void clear() {
  std::lock_guard guard(lock);
  cache.clear();
}

}  // namespace vessik::manifest_cache
