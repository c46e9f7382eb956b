#include "engine/backup/store/manifest.hpp"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/backup/store/file_tools.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

enum class FileState { missing, unreadable, read };

struct Loaded {
  FileState state = FileState::missing;
  Manifest manifest;
};

Loaded loadFile(const fs::path& file) {
  Loaded out;
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return out;  // nothing there to keep
  out.state = FileState::unreadable;
  auto bytes = readWholeFile(file);
  if (!bytes) return out;
  try {
    out.manifest = decodeManifest(*bytes);
  } catch (const json::DecodeError&) {
    out.manifest = Manifest::withEntries({});
    return out;
  } catch (const nlohmann::json::exception&) {
    out.manifest = Manifest::withEntries({});
    return out;
  }
  out.state = FileState::read;
  return out;
}

fs::path standardized(const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) absolute = folder;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

Manifest Manifest::withEntries(std::vector<ManifestEntry> entries) {
  Manifest manifest;
  manifest.entries = std::move(entries);
  return manifest;
}

fs::path Manifest::fileURL(const fs::path& folder) { return folder / fileName; }

Manifest Manifest::load(const fs::path& folder) { return manifest_cache::load(folder); }

void Manifest::appendEntries(const std::vector<ManifestEntry>& entries, const fs::path& folder) {
  appendEntries(entries, folder, folder);
}

void Manifest::appendEntries(const std::vector<ManifestEntry>& entries, const fs::path& folder,
                             const fs::path& reached) {
  std::lock_guard lock(folderLock(folder));
  const fs::path file = fileURL(reached);
  // The file as this process last read or wrote it, unless it changed since. The cache knows it by
  // folder: a file found there with the same device, inode, size and time is the same file.
  Loaded loaded;
  if (std::optional<Manifest> known = manifest_cache::unchanged(folder)) {
    loaded.state = FileState::read;
    loaded.manifest = *std::move(known);
  } else {
    loaded = loadFile(file);
  }
  Manifest& manifest = loaded.manifest;

  std::unordered_set<std::string> keys;
  keys.reserve(manifest.entries.size() + entries.size());
  for (const auto& entry : manifest.entries) keys.insert(entry.mergeKey());
  for (const auto& entry : entries) {
    if (keys.insert(entry.mergeKey()).second) manifest.entries.push_back(entry);
  }

  std::string bytes;
  try {
    bytes = encodeManifest(manifest);
  } catch (const json::JsonError& e) {
    throw fs::filesystem_error(std::string("cannot encode the manifest: ") + e.what(), file,
                               std::make_error_code(std::errc::illegal_byte_sequence));
  }

  // A file we could not read may still hold the only record of earlier copies: keep it aside
  // rather than replace it with a manifest that knows only the new entries.
  std::optional<fs::path> aside;
  if (loaded.state == FileState::unreadable) {
    aside = moveAsideUnreadable(file);
    if (!aside) {
      throw fs::filesystem_error("cannot move the unreadable manifest aside", file,
                                 std::make_error_code(std::errc::io_error));
    }
  }
  try {
    writeDataAtomically(bytes, file);
  } catch (...) {
    if (aside) {
      std::error_code ec;
      fs::rename(*aside, file, ec);
      if (!ec) logf("put the unreadable file {} back after a failed write", file.string());
    }
    throw;
  }
  manifest_cache::stored(folder, manifest, bytes.size());
}

std::vector<ManifestEntry> Manifest::entriesStillOnDisk(const fs::path& root,
                                                        const std::vector<ManifestEntry>& entries) {
  std::vector<ManifestEntry> kept;
  int refused = 0;
  for (const auto& entry : entries) {
    auto file = joinInside(root, entry.path);
    if (!file) {
      ++refused;
      continue;
    }
    struct stat st {};
    if (::stat(file->c_str(), &st) != 0) continue;
    if (fileSize(*file) == entry.size) kept.push_back(entry);
  }
  if (refused > 0) {
    logf("left out {} manifest entries of {} whose paths lead outside it", refused, root.string());
  }
  return kept;
}

std::mutex& Manifest::folderLock(const fs::path& folder) {
  static std::mutex registryLock;
  static std::map<std::string, std::unique_ptr<std::mutex>> registry;
  std::string key = standardized(folder).string();
  std::lock_guard lock(registryLock);
  auto& slot = registry[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

}  // namespace vessik
