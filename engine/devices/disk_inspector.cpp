/*
 * Finds the block device and physical disk under a path by joining the mount table with sysfs, and
 * falls back to the POSIX inspector where these give no answer. A path passes through mountHolding
 * and bsdName to a device name, which wholeDiskName turns into the disk for deviceID and diskFlags
 * judges for isInternal. volumeUUID finds its mount by device number instead.
 */
#include "engine/devices/disk_inspector.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "engine/devices/volume_identity.hpp"
#include "engine/devices/volume_listing.hpp"

namespace fs = std::filesystem;

namespace vessik {

// posix_ reads sources_, not the moved-from parameter, so sources_ must stay declared before
// posix_.
DiskInspector::DiskInspector(DeviceSources sources)
    : sources_(std::move(sources)), posix_(sources_.mountRoots()) {}

bool DiskInspector::isMounted(const fs::path& folder) const { return posix_.isMounted(folder); }
std::optional<std::int64_t> DiskInspector::freeBytes(const fs::path& path) const {
  return posix_.freeBytes(path);
}
std::optional<std::int64_t> DiskInspector::totalBytes(const fs::path& path) const {
  return posix_.totalBytes(path);
}

std::optional<MountInfoEntry> DiskInspector::mountHolding(const fs::path& path) const {
  std::optional<MountInfoEntry> best;
  for (auto& entry : sources_.mounts()) {
    // Entries that pass all hold the same path, so longer text means deeper: for /media/card/DCIM,
    // /media/card (11) beats /media (6).
    if (!isSameOrBelow(path, entry.mountPoint)) continue;
    // The deepest mount point wins; of equal ones the later mount hides the earlier.
    if (!best || entry.mountPoint.lexically_normal().string().size() >=
                     best->mountPoint.lexically_normal().string().size())
      best = std::move(entry);
  }
  return best;
}

std::optional<std::string> DiskInspector::bsdName(const fs::path& path) const {
  std::error_code ec;
  // Links are resolved first so that the mount of the target is found, not that of the link.
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  auto mount = mountHolding(resolved);
  if (!mount) return std::nullopt;
  return blockDeviceName(mount->source);
}

std::optional<std::string> DiskInspector::wholeDiskName(const std::string& deviceName) const {
  std::error_code ec;
  fs::path folder = fs::canonical(sources_.sysfs / "class" / "block" / deviceName, ec);
  if (ec) return std::nullopt;
  // Bounded: a loop of slave links in a broken tree must not hang the engine's thread.
  for (int depth = 0; depth < 16; ++depth) {
    // sysfs nests a partition inside its disk: block/sdb/sdb1 has a "partition" file, so the walk
    // steps up to block/sdb.
    if (fs::exists(folder / "partition", ec)) folder = folder.parent_path();
    std::vector<std::string> slaves;
    // A missing slaves folder only sets ec and lists nothing, which ends the walk here.
    for (const auto& entry : fs::directory_iterator(folder / "slaves", ec))
      slaves.push_back(entry.path().filename().string());
    if (slaves.empty()) return folder.filename().string();
    // Directory order is unspecified; sorting makes a device over sda1 and sdb1 follow sda1 each
    // time.
    std::sort(slaves.begin(), slaves.end());
    fs::path next = fs::canonical(folder / "slaves" / slaves.front(), ec);
    if (ec) return folder.filename().string();
    folder = next;
  }
  return folder.filename().string();
}

std::optional<std::string> DiskInspector::deviceID(const fs::path& path) const {
  if (auto name = bsdName(path))
    if (auto whole = wholeDiskName(*name)) return "disk:" + *whole;
  return posix_.deviceID(path);
}

bool DiskInspector::isInternal(const fs::path& path) const {
  if (auto name = bsdName(path)) {
    std::error_code ec;
    // A device that sysfs does not list is left to the path test below.
    if (fs::exists(sources_.sysfs / "class" / "block" / *name, ec))
      return diskFlags(sources_, *name).internal;
  }
  return posix_.isInternal(path);
}

std::optional<std::string> DiskInspector::volumeUUID(const fs::path& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Written as the mount table writes it, so major 8 and minor 17 compare as "8:17".
  const std::string majorMinor =
      std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  // The last mount of that device: the table lists a file system mounted twice once per mount.
  std::optional<MountInfoEntry> mount;
  for (auto& entry : sources_.mounts())
    if (entry.majorMinor == majorMinor) mount = std::move(entry);
  if (!mount) return std::nullopt;
  return fileSystemIdentity(sources_, *mount, path);
}

std::string DiskInspector::volumeRootPath(const fs::path& path) const {
  fs::path normal = path.lexically_normal();
  MountRoots roots = sources_.mountRoots();
  auto point = roots.mountPointHolding(normal);
  // A mount outside the removable roots, such as a separate /home, also answers "/".
  if (point && roots.rootHolding(*point)) return point->string();
  return "/";
}

}  // namespace vessik
