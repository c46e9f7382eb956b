#pragma once
// The app's answer to the engine's questions about the drive holding a folder. Mounted, free and
// total come from the engine's POSIX inspector; the disk identity names the whole physical disk
// ("disk:sdb", through sysfs: a partition's parent, dm and md devices followed down their slaves
// to the outermost physical disk), and "internal" asks sysfs before falling back to the path.
// Stateless besides its sources; safe from any thread.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/devices/device_sources.hpp"

namespace vessik {

class DiskInspector : public VolumeInspector {
 public:
  explicit DiskInspector(DeviceSources sources = {});

  bool isMounted(const std::filesystem::path& folder) const override;
  /// "disk:" + the whole disk's name, else the POSIX "dev:<n>"; nullopt for a missing folder.
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override;
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override;
  /// sysfs's answer for the block device holding the path, else the POSIX path test.
  bool isInternal(const std::filesystem::path& path) const override;
  std::optional<std::int64_t> totalBytes(const std::filesystem::path& path) const override;
  /// The identity (volume_identity.hpp: udev's UUID, else the device's own, else one the kernel
  /// derives from it) of the file system the path lies on, its mount found by the path's own
  /// device number (so a held folder's handle path answers for the held folder).
  std::optional<std::string> volumeUUID(const std::filesystem::path& path) const override;

  /// The block device the mount holding the (link-resolved) path comes from ("sdb1").
  std::optional<std::string> bsdName(const std::filesystem::path& path) const;
  /// The outermost physical disk under a block device ("sdb1" -> "sdb", "dm-0" -> "sda").
  std::optional<std::string> wholeDiskName(const std::string& deviceName) const;
  /// The mount point holding the path when it lies below a removable root, else "/". A folder left
  /// behind under a removable root after its drive went lies on the system disk: "/".
  std::string volumeRootPath(const std::filesystem::path& path) const;

  const DeviceSources& sources() const { return sources_; }

 private:
  std::optional<MountInfoEntry> mountHolding(const std::filesystem::path& path) const;

  DeviceSources sources_;
  POSIXVolumeInspector posix_;
};

}  // namespace vessik
