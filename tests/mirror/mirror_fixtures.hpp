#pragma once
// Small stand-ins for the mirror tests: drives as temporary folders (their files written and
// recorded in their manifests), an inspector that says which are mounted, and readers of what a
// run left in a drive's index.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/mirror/drive_index.hpp"
#include "engine/vessik_engine.hpp"
#include "mirror/copy_fixtures.hpp"
#include "support/test_support.hpp"

namespace vessik::test {

/// Every folder is mounted except those named unmounted.
struct FakeVolumes : VolumeInspector {
  std::set<std::filesystem::path> unmounted;
  /// Disk ids by root folder; other paths have none.
  std::map<std::filesystem::path, std::string> disks;
  bool isMounted(const std::filesystem::path& folder) const override {
    return !unmounted.count(folder) && std::filesystem::is_directory(folder);
  }
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override {
    auto it = disks.find(path);
    if (it == disks.end()) return {};
    return it->second;
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path&) const override { return {}; }
  bool isInternal(const std::filesystem::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path&) const override { return {}; }
};

struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const std::filesystem::path&) const override { return {}; }
  std::optional<std::string> place(const std::filesystem::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const std::filesystem::path&) const override { return {}; }
};

/// Files by relative path with their contents.
using Files = std::vector<std::pair<std::string, std::string>>;

/// A drive standing in as a temporary folder.
struct Drive {
  Drive(int copy, std::string label) : destination{copy, std::move(label), dir.path()} {}
  TempDir dir;
  Destination destination;

  std::filesystem::path operator/(std::string_view rel) const { return dir / rel; }
  void put(std::string_view rel, std::string_view bytes) const { writeFile(dir / rel, bytes); }
  /// Writes the files and lists them in the drive's manifest; none writes no manifest.
  void record(const Files& files) const {
    if (files.empty()) return;
    std::vector<ManifestEntry> entries;
    for (const auto& [rel, content] : files) entries.push_back(recorded(dir.path(), rel, content));
    Manifest::appendEntries(entries, dir.path());
  }
  DriveIndex index() const { return DriveIndex::load(dir.path()); }
  bool hasIndexFile() const { return std::filesystem::exists(dir / DriveIndex::fileName); }
  /// The paths the drive's manifest records, in manifest order.
  std::vector<std::string> manifestPaths() const {
    std::vector<std::string> out;
    for (const auto& e : Manifest::load(dir.path()).entries) out.push_back(e.path);
    return out;
  }
};

inline std::shared_ptr<VessikEngine> makeEngine(std::shared_ptr<FakeVolumes> volumes,
                                                const std::filesystem::path& journal,
                                                EngineHooks hooks = EngineHooks::none()) {
  return std::make_shared<VessikEngine>(std::move(volumes), std::make_shared<NoDates>(), journal,
                                        std::move(hooks));
}

}  // namespace vessik::test
