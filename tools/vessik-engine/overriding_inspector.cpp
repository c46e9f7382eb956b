/*
 * Puts staged answers in front of a real volume inspector. Each question about a path is first
 * traced to a copy number through the folder table built in the constructor, then looked up in the
 * overrides for that copy. When either step finds nothing, the question goes on to the real
 * inspector with the path unchanged.
 */
#include "tools/vessik-engine/overriding_inspector.hpp"

namespace fs = std::filesystem;

namespace vessik::tool {

namespace {

// Makes one spelling per folder by text alone, so "/a/b/../c/" becomes "/a/c"; symbolic links are
// not resolved. The root keeps its slash.
std::string key(const fs::path& path) {
  std::string text = fs::absolute(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Empty both for a path that is no copy's folder and for a copy without an override, so callers
// need one test before asking the real inspector.
template <class Map>
auto lookup(const Map& map, std::optional<int> copy) -> std::optional<typename Map::mapped_type> {
  if (!copy) return std::nullopt;
  auto found = map.find(*copy);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace

OverridingInspector::OverridingInspector(std::shared_ptr<const VolumeInspector> real,
                                         std::map<int, fs::path> copies,
                                         InspectorOverrides overrides)
    : real_(std::move(real)), overrides_(std::move(overrides)) {
  // Copies come in rising number order and emplace keeps the first entry, so two copies on one
  // folder both answer as the lower number.
  for (const auto& [copy, folder] : copies) copyByPath_.emplace(key(folder), copy);
}

std::optional<int> OverridingInspector::copyOf(const fs::path& path) const {
  auto found = copyByPath_.find(key(path));
  if (found == copyByPath_.end()) return std::nullopt;
  return found->second;
}

bool OverridingInspector::isMounted(const fs::path& folder) const {
  auto copy = copyOf(folder);
  // An override can only take a drive away; it cannot make an absent one look mounted.
  if (copy && overrides_.unmounted.contains(*copy)) return false;
  return real_->isMounted(folder);
}

std::optional<std::string> OverridingInspector::deviceID(const fs::path& path) const {
  if (auto disk = lookup(overrides_.disks, copyOf(path))) return disk;
  return real_->deviceID(path);
}

std::optional<std::int64_t> OverridingInspector::freeBytes(const fs::path& path) const {
  if (auto bytes = lookup(overrides_.freeBytes, copyOf(path))) return bytes;
  return real_->freeBytes(path);
}

bool OverridingInspector::isInternal(const fs::path& path) const {
  auto copy = copyOf(path);
  if (copy && overrides_.internal.contains(*copy)) return true;
  return real_->isInternal(path);
}

std::optional<std::int64_t> OverridingInspector::totalBytes(const fs::path& path) const {
  if (auto bytes = lookup(overrides_.totalBytes, copyOf(path))) return bytes;
  return real_->totalBytes(path);
}

std::optional<std::string> OverridingInspector::volumeUUID(const fs::path& path) const {
  return real_->volumeUUID(path);
}

}  // namespace vessik::tool
