#pragma once
// The engine's own volume inspector over the POSIX file system calls and the kernel's mount table.
// Disk identities are "dev:" plus the device number, so two partitions of one disk count as two
// disks; the application's inspector knows whole disks.

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/mount_roots.hpp"

namespace vessik {

class POSIXVolumeInspector : public VolumeInspector {
 public:
  /// Over the system's removable roots and mount table.
  POSIXVolumeInspector();
  /// Over the given ones (tests).
  explicit POSIXVolumeInspector(MountRoots roots);

  /// Links resolved: false when no folder is there. A folder below a removable root counts only
  /// while a drive is mounted at or below that root holding it; any other folder is always there
  /// once it exists.
  bool isMounted(const std::filesystem::path& folder) const override;
  /// Links resolved: "dev:" and the device number in decimal; nullopt when stat fails.
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override;
  /// statvfs of the path as given: fragment size times blocks available to the user.
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override;
  /// True unless the link-resolved path lies below a removable root.
  bool isInternal(const std::filesystem::path& path) const override;
  /// statvfs of the path as given: fragment size times all blocks.
  std::optional<std::int64_t> totalBytes(const std::filesystem::path& path) const override;

  const MountRoots& mountRoots() const { return roots_; }

 private:
  MountRoots roots_;
};

}  // namespace vessik
