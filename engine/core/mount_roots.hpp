#pragma once
// Where removable drives appear on this system, and whether a drive is really mounted there.
//
// Desktop systems mount removable drives in a folder below one of a few roots (/media/$USER,
// /run/media/$USER, /media, /mnt). A folder below such a root is on a drive only while the kernel's
// mount table lists a mount point at or below that root holding the folder: the empty folder a
// drive leaves behind when it is pulled lies on the system disk and does not count.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

/// One line of /proc/self/mountinfo, escapes decoded.
struct MountInfoEntry {
  std::string majorMinor;  // "8:17"
  std::string root;        // the folder of the file system mounted here ("/": whole)
  std::filesystem::path mountPoint;
  std::vector<std::string> options;  // per-mount options ("ro", "nosuid", ...)
  std::string fsType;                // "ext4", "vfat", "nfs4", "fuse.sshfs", ...
  std::string source;                // "/dev/sdb1", "server:/export", "tmpfs", ...
  bool operator==(const MountInfoEntry&) const = default;
};

class MountRoots {
 public:
  /// roots: absolute folders below which drives are mounted (empty entries are dropped);
  /// mountInfo: a file in the format of /proc/self/mountinfo, read afresh on every question.
  MountRoots(std::vector<std::filesystem::path> roots, std::filesystem::path mountInfo);

  /// /media/$USER, /run/media/$USER, /media and /mnt (the user entries only when the user name is
  /// known) over /proc/self/mountinfo.
  static MountRoots system();

  const std::vector<std::filesystem::path>& roots() const { return roots_; }
  const std::filesystem::path& mountInfo() const { return mountInfo_; }

  /// The removable root that path lies strictly below (the deepest one when several hold it);
  /// nullopt when it lies below none. path should be absolute and free of links; no file system
  /// access.
  std::optional<std::filesystem::path> rootHolding(const std::filesystem::path& path) const;

  /// The mount points the mount table lists now, escapes decoded. Empty when it cannot be read.
  std::vector<std::filesystem::path> mountPoints() const;

  /// The listed mount point that holds path: the deepest one that is path or one of its parents.
  std::optional<std::filesystem::path> mountPointHolding(const std::filesystem::path& path) const;

  /// True when path lies below a removable root and the mount point holding it is that root or a
  /// folder below it: a drive is mounted there, not a folder left behind on the system disk.
  bool isOnMountedDrive(const std::filesystem::path& path) const;

  /// The mount points (fifth field) of mountinfo text, with \040-style escapes decoded. Lines
  /// that do not have the field are skipped.
  static std::vector<std::filesystem::path> parseMountInfo(std::string_view text);
  /// Every line of mountinfo text in table order; lines without the separator "-" and its three
  /// fields, or with a mount point that is not absolute, are skipped.
  static std::vector<MountInfoEntry> parseMountInfoEntries(std::string_view text);

 private:
  std::vector<std::filesystem::path> roots_;
  std::filesystem::path mountInfo_;
};

/// True when parent is path itself or one of its ancestors, comparing whole components of the
/// lexically normal forms.
bool isSameOrBelow(const std::filesystem::path& path, const std::filesystem::path& parent);

}  // namespace vessik
