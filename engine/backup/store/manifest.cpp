#include "engine/backup/store/manifest.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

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

Manifest::OnDisk Manifest::stillOnDisk(const fs::path& root, std::string_view path,
                                       std::int64_t size) {
  auto file = joinInside(root, path);
  if (!file) return OnDisk::outside;
  // Looked up beneath the root with no link followed: a link in a file's place, or a linked folder
  // on its way, does not hold the file the entry names on this drive.
  const HandleAndRest at = handleAndRest(file->c_str());
  UniqueFd rootHandle;
  int from = at.handle;
  std::string_view rel = at.rest;
  if (from == AT_FDCWD) {
    rootHandle = UniqueFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootHandle.get() < 0) return OnDisk::gone;
    from = rootHandle.get();
    rel = path;
  }
  const UniqueFd found(openBeneath(from, rel, O_PATH));
  struct stat st {};
  if (found.get() < 0 || ::fstat(found.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return OnDisk::gone;
  }
  return st.st_size == size ? OnDisk::there : OnDisk::gone;
}

void Manifest::logOutside(const fs::path& root, int refused) {
  if (refused > 0) {
    logf("left out {} manifest entries of {} whose paths lead outside it", refused, root.string());
  }
}

std::vector<ManifestEntry> Manifest::entriesStillOnDisk(const fs::path& root,
                                                        const std::vector<ManifestEntry>& entries) {
  std::vector<ManifestEntry> kept;
  int refused = 0;
  for (const auto& entry : entries) {
    const OnDisk found = stillOnDisk(root, entry.path, entry.size);
    if (found == OnDisk::outside) ++refused;
    if (found == OnDisk::there) kept.push_back(entry);
  }
  logOutside(root, refused);
  return kept;
}

std::mutex& Manifest::folderLock(const fs::path& folder) {
  static std::mutex registryLock;
  static std::map<std::string, std::unique_ptr<std::mutex>> registry;
  std::string key = standardized(folder).string();
  // A folder that is there is known by its device and inode: a drive's root reached by its path
  // and through a handle held on it ("/proc/self/fd/<n>") is one folder.
  struct stat st {};
  if (::stat(key.c_str(), &st) == 0) key = fmt::format("@{}:{}", st.st_dev, st.st_ino);
  std::lock_guard lock(registryLock);
  auto& slot = registry[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

}  // namespace vessik
