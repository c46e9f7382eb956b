#pragma once
// The mounted volumes as the app lists them, from the mount table, sysfs and udev: the root file
// system, whole file systems of block devices udev does not hide (not under /boot or /efi), and
// every mount below a removable root. Network and pseudo file systems are never listed.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/devices/device_sources.hpp"
#include "engine/devices/folder_reader.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik {

/// What sysfs says about the disk under a block device.
struct DiskFlags {
  bool ejectable = false;  // "removable" set, or on USB or MMC
  bool internal = false;   // not ejectable and not on USB, MMC or FireWire
};
/// Flags of a block device ("sdb1"); both false when sysfs does not know it.
DiskFlags diskFlags(const DeviceSources& sources, const std::string& deviceName);

/// The listing in mount-table order (a mount point listed twice keeps its last mount). A volume
/// whose statistics cannot be read (gone mid-listing) is left out. copyUUIDs is called once per
/// volume built. Reads only.
std::vector<MountedVolume> listVolumes(const DeviceSources& sources,
                                       const std::function<std::set<std::string>()>& copyUUIDs,
                                       const FolderReader& reader = FolderReader::system());

/// Network file systems (nfs, cifs, sshfs and kin) and pseudo ones (proc, sysfs, cgroup, ...).
bool isNotLocalFileSystem(const std::string& fsType);

}  // namespace vessik
