#pragma once
// Where the devices code learns about mounts and disks: the mount table, sysfs and udev's
// properties. The system's are the defaults; tests and the tool pass fixtures (a mountinfo file,
// a sysfs tree, a map of udev properties by device name, their own removable roots).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/mount_roots.hpp"

namespace vessik {

using DeviceProperties = std::map<std::string, std::string>;

struct Capacity {
  std::int64_t freeBytes = 0;  // available to the user
  std::int64_t totalBytes = 0;
};

struct DeviceSources {
  std::filesystem::path mountInfo = "/proc/self/mountinfo";
  std::filesystem::path sysfs = "/sys";
  /// udev's database ("b<major>:<minor>" files of "E:KEY=VALUE" lines).
  std::filesystem::path udevData = "/run/udev/data";
  /// When set, udev properties by device name ("sdb1") instead of the database.
  std::optional<std::map<std::string, DeviceProperties>> udevFixture;
  /// Whether a file system without a UUID in udev's records is asked itself (its device through
  /// libblkid, then statfs). nullopt: only with the system's mount table; a made-up machine's
  /// mounts are folders of the real one, whose devices say nothing about them.
  std::optional<bool> readDevices;
  /// Removable roots; nullopt: the system's (MountRoots::system()).
  std::optional<std::vector<std::filesystem::path>> roots;

  /// When set, the free and total bytes of a mount point instead of statvfs (fixtures whose free
  /// space must hold still).
  std::function<std::optional<Capacity>(const std::filesystem::path&)> capacityFixture;

  MountRoots mountRoots() const;
  /// readDevices, or its default.
  bool readsDevices() const;
  /// statvfs of the mount point (or the fixture's answer); nullopt when it cannot be read.
  std::optional<Capacity> capacity(const std::filesystem::path& mountPoint) const;
  /// The mount table now, in table order; empty when it cannot be read.
  std::vector<MountInfoEntry> mounts() const;
  /// udev's properties of a block device; empty when it has none or they cannot be read.
  DeviceProperties udevProperties(const std::string& deviceName,
                                  const std::string& majorMinor) const;
};

/// The block device name a mount source names: "/dev/sdb1" -> "sdb1", links under /dev
/// resolved ("/dev/mapper/x" -> "dm-0"); nullopt for sources that are not under /dev.
std::optional<std::string> blockDeviceName(const std::string& source);

}  // namespace vessik
