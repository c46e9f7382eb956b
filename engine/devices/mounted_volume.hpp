#pragma once
// One mounted file system as the app lists it: its identity, its flags, its capacities, and
// whether it is a camera card.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vessik {

struct MountedVolume {
  std::filesystem::path url;  // the mount point
  std::string name;           // the label, else the last component of url
  std::optional<std::string> uuid;
  bool isCard = false;
  bool isInternal = false;
  bool isEjectable = false;
  bool isReadOnly = false;
  bool isRoot = false;
  std::optional<std::int64_t> freeBytes;
  std::optional<std::int64_t> capacityBytes;

  // Free space takes part: two listings differ when only the free space changed.
  bool operator==(const MountedVolume&) const = default;
};

}  // namespace vessik
