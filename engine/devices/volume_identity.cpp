#include "engine/devices/volume_identity.hpp"

#include <blkid/blkid.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace fs = std::filesystem;

namespace vessik {

namespace {

// The file systems whose f_fsid is folded from their UUID. XFS is not one: its f_fsid is the
// device number, the same for any drive that comes up as the same device.
constexpr long ext234Magic = 0xEF53;
constexpr long btrfsMagic = 0x9123683E;

/// A mount source worth probing: an absolute path to a block device or a regular file (an image).
/// Sources such as "tmpfs", "server:/export" or "overlay" name no device.
bool probeable(const std::string& source) {
  if (!source.starts_with('/')) return false;
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return false;
  return S_ISBLK(st.st_mode) || S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> probedFileSystemUUID(const fs::path& device) {
  blkid_probe probe = ::blkid_new_probe_from_filename(device.c_str());
  if (!probe) return std::nullopt;
  std::optional<std::string> uuid;
  ::blkid_probe_enable_superblocks(probe, 1);
  ::blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
  // The safe probe answers only for one file system found without doubt.
  if (::blkid_do_safeprobe(probe) == 0) {
    const char* value = nullptr;
    if (::blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value && *value) {
      uuid = value;
    }
  }
  ::blkid_free_probe(probe);
  return uuid;
}

std::optional<std::string> derivedFileSystemID(const fs::path& path) {
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0) return std::nullopt;
  if (st.f_type != ext234Magic && st.f_type != btrfsMagic) return std::nullopt;
  const auto* words = reinterpret_cast<const unsigned int*>(&st.f_fsid);
  return fmt::format("fsid:{:08x}{:08x}", words[0], words[1]);
}

std::optional<std::string> fileSystemIdentity(const DeviceSources& sources,
                                              const MountInfoEntry& mount, const fs::path& onIt) {
  if (auto device = blockDeviceName(mount.source)) {
    DeviceProperties udev = sources.udevProperties(*device, mount.majorMinor);
    auto uuid = udev.find("ID_FS_UUID");
    if (uuid != udev.end() && !uuid->second.empty()) return uuid->second;
  }
  if (!sources.readsDevices()) return std::nullopt;
  if (probeable(mount.source)) {
    if (auto uuid = probedFileSystemUUID(mount.source)) return uuid;
  }
  return derivedFileSystemID(onIt);
}

}  // namespace vessik
