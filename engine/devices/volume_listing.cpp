/*
 * Turns the mount table into the list of volumes to show, each with its name, identity, disk
 * flags, space and a guess at whether it is a camera card. Each mount passes cheap filters first,
 * and only those that remain are asked for capacity, identity and folder contents. The disk flags
 * come from sysfs and feed the card decision, so they are worked out before it.
 */
#include "engine/devices/volume_listing.hpp"

#include <map>

#include "engine/backup/camera/card_kind.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/volume_identity.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Looks for the bus name anywhere in the resolved sysfs path, since a disk's folder lies beneath
// those of the controllers it hangs on.
bool onBus(const std::string& devicePath, std::initializer_list<const char*> buses) {
  for (const char* bus : buses)
    if (devicePath.find(bus) != std::string::npos) return true;
  return false;
}

/// sysfs class/block/<name>, links resolved; the disk's folder for a partition.
std::optional<fs::path> diskFolder(const DeviceSources& sources, const std::string& name) {
  std::error_code ec;
  fs::path folder = fs::canonical(sources.sysfs / "class" / "block" / name, ec);
  if (ec) return std::nullopt;
  // A partition's folder sits inside its disk's, and "removable" belongs to the disk: for sdb1,
  // .../block/sdb/sdb1 becomes .../block/sdb.
  if (fs::exists(folder / "partition", ec)) folder = folder.parent_path();
  return folder;
}

}  // namespace

// Matches the whole type name, so a type seen both with and without the "fuse." prefix needs both
// entries.
bool isNotLocalFileSystem(const std::string& fsType) {
  static const std::set<std::string, std::less<>> notLocal{
      // network
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p",
      "fuse.sshfs", "sshfs", "fuse.rclone", "fuse.s3fs", "davfs", "fuse.davfs2", "lustre", "gfs2",
      "ocfs2", "fuse.glusterfs", "fuse.cephfs",
      // pseudo
      "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
      "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "pstore", "bpf", "binfmt_misc",
      "autofs", "nsfs", "rpc_pipefs", "efivarfs", "selinuxfs", "fuse.portal", "fuse.gvfsd-fuse"};
  return notLocal.count(fsType) > 0;
}

DiskFlags diskFlags(const DeviceSources& sources, const std::string& deviceName) {
  DiskFlags flags;
  auto disk = diskFolder(sources, deviceName);
  if (!disk) return flags;
  std::string devicePath = disk->string();
  auto removable = readWholeFile(*disk / "removable");
  bool usb = onBus(devicePath, {"/usb"});
  bool mmc = onBus(devicePath, {"/mmc"});
  // USB and MMC count as ejectable even where "removable" reads 0, as it does for many external
  // hard drives.
  flags.ejectable = (removable && trimWhitespace(*removable) == "1") || usb || mmc;
  flags.internal = !flags.ejectable && !onBus(devicePath, {"/firewire", "/ieee1394"});
  return flags;
}

std::vector<MountedVolume> listVolumes(const DeviceSources& sources,
                                       const std::function<std::set<std::string>()>& copyUUIDs,
                                       const FolderReader& reader) {
  MountRoots roots = sources.mountRoots();
  auto mounts = sources.mounts();
  // A mount point listed twice shows only its last mount.
  std::map<fs::path, std::size_t> lastAt;
  // Later entries overwrite earlier ones: for a folder mounted at indexes 3 and 7 this keeps 7,
  // and the loop below skips 3.
  for (std::size_t i = 0; i < mounts.size(); ++i) lastAt[mounts[i].mountPoint] = i;

  std::vector<MountedVolume> volumes;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const MountInfoEntry& m = mounts[i];
    if (lastAt[m.mountPoint] != i || isNotLocalFileSystem(m.fsType)) continue;
    bool isRoot = m.mountPoint == "/";
    auto device = blockDeviceName(m.source);
    DeviceProperties udev;
    if (device) udev = sources.udevProperties(*device, m.majorMinor);
    // Mounts below a removable root skip the whole-file-system test, so a bind mount or one
    // without a block device can still be listed there.
    bool belowRoot = roots.rootHolding(m.mountPoint).has_value();
    bool bootFolder = isSameOrBelow(m.mountPoint, "/boot") || isSameOrBelow(m.mountPoint, "/efi");
    bool hidden = udev.count("UDISKS_IGNORE") && udev.at("UDISKS_IGNORE") == "1";
    // A root other than "/" means only a subfolder or subvolume is mounted, as with a bind mount.
    bool wholeBlock = m.root == "/" && device && !bootFolder && !hidden;
    if (!isRoot && !belowRoot && !wholeBlock) continue;

    auto capacity = sources.capacity(m.mountPoint);
    if (!capacity) continue;  // gone mid-listing

    MountedVolume v;
    v.url = m.mountPoint;
    if (auto label = udev.find("ID_FS_LABEL"); label != udev.end() && !label->second.empty())
      v.name = label->second;
    else
      v.name = isRoot ? std::string("/") : m.mountPoint.filename().string();
    v.uuid = fileSystemIdentity(sources, m, m.mountPoint);
    DiskFlags flags = device ? diskFlags(sources, *device) : DiskFlags{};
    v.isInternal = flags.internal;
    v.isEjectable = flags.ejectable;
    v.isReadOnly = std::find(m.options.begin(), m.options.end(), "ro") != m.options.end();
    v.isRoot = isRoot;
    v.freeBytes = capacity->freeBytes;
    v.capacityBytes = capacity->totalBytes;

    bool hasDCIM = !isRoot && reader.isDirectory(v.url / "DCIM");
    auto copies = copyUUIDs();
    bool known = v.uuid && copies.count(*v.uuid) > 0;
    // The order decides. The root and known copies are never cards, even with a DCIM folder; DCIM
    // then outranks the internal flag, so a built-in reader's card still counts. Only what is left
    // is searched by CardKind, including mounts with no block device, whose flags are both false.
    if (isRoot || known)
      v.isCard = false;
    else if (hasDCIM)
      v.isCard = true;
    else if (v.isInternal)
      v.isCard = false;
    else
      v.isCard = CardKind::detect(v.url).has_value();
    volumes.push_back(std::move(v));
  }
  return volumes;
}

}  // namespace vessik
