#pragma once
// The pieces the tool's fixture volumes share: their mount table and udev answers, the volume
// holding a path, and the disk answers that --free, --total, --internal and --same-disk give.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/devices/device_sources.hpp"

namespace vessik::app::tool {

/// Fixture volumes as a mount table with udev's answers: volume n is /dev/<prefix><n>.
struct FixtureMounts {
  std::string table;
  std::map<std::string, DeviceProperties> udev;

  void add(const std::string& prefix, int n, const std::string& label,
           const std::filesystem::path& dir, const std::string& uuid, const char* fileSystem);
  /// Writes the table to sources.mountInfo (atomically) and the answers to sources.udevFixture.
  void writeTo(DeviceSources& sources) const;
};

/// Whether folder holds path (or is it); both absolute and normal.
bool holds(const std::filesystem::path& folder, const std::filesystem::path& path);

/// Of items, the one whose folder (dirOf) holds path most deeply; null when none does.
template <class Item, class DirOf>
const Item* deepestHolding(const std::vector<Item>& items, const std::filesystem::path& path,
                           DirOf dirOf) {
  const std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
  const Item* best = nullptr;
  for (const Item& item : items) {
    const std::filesystem::path& dir = dirOf(item);
    if (!holds(dir, normal)) continue;
    if (!best || dir.native().size() > dirOf(*best).native().size()) best = &item;
  }
  return best;
}

/// The disk answers the options give, by the label of the drive a path lies on; bytes not given
/// are the file system's own.
struct DiskAnswers {
  std::map<std::string, std::int64_t> free, total;
  std::set<std::string> internal;                  // labels of this computer's own disks
  std::vector<std::vector<std::string>> sameDisk;  // labels sharing one physical disk

  /// Takes --free LABEL=BYTES, --total LABEL=BYTES, --internal LABEL or --same-disk A,B,…;
  /// false for any other flag.
  bool read(const std::string& flag, const std::function<std::string()>& value);

  std::string deviceID(std::string label) const;
  std::optional<std::int64_t> freeBytes(const std::string& label,
                                        const std::filesystem::path& path) const;
  std::optional<std::int64_t> totalBytes(const std::string& label,
                                         const std::filesystem::path& path) const;
  bool isInternal(const std::string& label) const;
};

}  // namespace vessik::app::tool
