#pragma once
// A folder held open with the identity of the file system it was on, so that work on a drive
// reaches that drive and nothing else.
//
// On Linux the folder a drive was mounted on often stays when the drive goes (a mount by hand or
// from fstab, a lazy unmount, a disk service that removes the folder only once it is empty), and a
// write by path then lands on whatever now holds that folder: the computer's own disk. Work done
// through the held handle reaches the file system the folder was on (after a lazy unmount the
// bytes still land on the drive, or fail with an I/O error); stillThere() tells whether the path
// still leads there, so that the user, the next run and a manifest find the files where they are
// said to be.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vessik {

class AnchoredFolder {
 public:
  /// Holds nothing: handlePath() is the empty path and stillThere() is false.
  AnchoredFolder() = default;
  /// Opens folder (links followed) and records its device and inode. Throws
  /// std::filesystem::filesystem_error when it is not a folder that can be opened.
  explicit AnchoredFolder(const std::filesystem::path& folder);
  /// The folder rel (relative, no "." nor ".." part) beneath root's held folder, opened with no
  /// link followed on the way or at its end (engine/core/beneath); with make, each missing folder
  /// on the way is made first. Its path() is root.path() / rel. Throws LinkOnTheWay for a link met,
  /// std::filesystem::filesystem_error for anything else that stops it (missing, not a folder).
  static AnchoredFolder beneath(const AnchoredFolder& root, const std::filesystem::path& rel,
                                bool make);
  AnchoredFolder(AnchoredFolder&& other) noexcept;
  AnchoredFolder& operator=(AnchoredFolder&& other) noexcept;
  AnchoredFolder(const AnchoredFolder&) = delete;
  AnchoredFolder& operator=(const AnchoredFolder&) = delete;
  ~AnchoredFolder();

  bool isOpen() const { return fd_ >= 0; }
  /// The path it was opened by, as given.
  const std::filesystem::path& path() const { return path_; }
  /// The held handle (O_PATH), for the *at calls; -1 when nothing is held.
  int fd() const { return fd_; }
  /// The held folder's device and inode, as found when it was opened; 0 when nothing is held.
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }

  /// A path that reaches the held folder whatever path() now leads to ("/proc/self/fd/<n>"): what
  /// is joined below it is found through the handle, so every call that takes a path works on the
  /// anchored file system. Valid while this object lives. Never canonicalise it: realpath reads
  /// the link's text and so loses the anchor.
  std::filesystem::path handlePath() const;

  /// path below path() (or path() itself) as reached through the handle; any other path as given.
  std::filesystem::path through(const std::filesystem::path& path) const;
  /// path below path() as the path relative to it ("" for path() itself); nullopt for any other
  /// path or when nothing is held. For the lookups beneath the held handle (engine/core/beneath).
  std::optional<std::filesystem::path> inside(const std::filesystem::path& path) const;
  /// The inverse of through(): a path below handlePath() as the user knows it, below path().
  std::filesystem::path shown(const std::filesystem::path& path) const;

  /// Whether path() still leads to the held folder (the same device and inode). Never throws;
  /// false when nothing is held or the path leads nowhere or elsewhere.
  bool stillThere() const;

 private:
  // Takes fd (an open folder handle) as the folder at path.
  AnchoredFolder(int fd, std::filesystem::path path);
  void close() noexcept;
  void identifyOrThrow();

  std::filesystem::path path_;
  std::filesystem::path handlePath_;
  int fd_ = -1;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

/// A path as a handle for the *at calls and the path below it.
struct HandleAndRest {
  int handle;  // AT_FDCWD for a path not through a held handle
  const char* rest;
};

/// A path below a held handle ("/proc/self/fd/<n>/...") as that handle and the rest; any other
/// path (the handle's own among them) as AT_FDCWD and itself. Both reach the same file: the
/// kernel's walk through /proc costs more than most calls it leads to, and takes the slow lookup
/// for the whole path. rest points into path, which must outlive the answer.
HandleAndRest handleAndRest(const char* path);

}  // namespace vessik
