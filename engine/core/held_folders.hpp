#pragma once
// Handles held on the folders a thread makes, checks and moves files in, so that each call on a
// file walks its name alone, not the whole path again below the anchored root (nor the root's
// handle link). A handle follows its folder, not the path: the holder lets them go often (after
// each batch) so that a folder moved or replaced since is found again by its path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class AnchoredFolder;

class HeldFolders {
 public:
  /// Folders below root are reached beneath its handle with no link followed (engine/core/beneath):
  /// a link met on the way fails with ELOOP. Without a root, by their path as given.
  explicit HeldFolders(const AnchoredFolder* root = nullptr) : root_(root) {}
  ~HeldFolders() { clear(); }
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;

  /// The handle (O_PATH) on folder, a path as the user knows it: opened the first time, then held
  /// until clear or forget. -1 with errno set when it cannot be opened (ELOOP for a link on the
  /// way below the root).
  int open(std::string_view folder);
  /// Whether folder's path, as the user knows it (not through the root's handle), still leads to
  /// the folder held for it: a file moved there is found where it is said to be. False when none
  /// is held for it or the path leads nowhere or elsewhere.
  bool stillAt(std::string_view folder);
  /// Lets the folder's handle go (it was removed under it): the next open finds it by its path.
  void forget(std::string_view folder);
  void clear();

  /// Makes a new file at file (O_CREAT|O_EXCL|O_NOFOLLOW with flags, never over anything that
  /// stands there) through its folder's handle. A folder missing, or removed since it was held, is
  /// made first, once, with each missing folder below the root (never through a link). Returns the
  /// open handle, or -1 with errno set (the folder's error when it could not be made).
  int createFile(const std::string& file, int flags);
  /// Makes a new file name in folder (as createFile, never over anything) through the folder's
  /// handle, without making the folder: -1 with errno set, ENOENT when the folder is missing or
  /// was removed under its handle.
  int createIn(std::string_view folder, const char* name, int flags);

 private:
  // A new handle on folder, the folders on the way made first when make is set.
  int reach(std::string_view folder, bool make) const;

  struct Held {
    std::string folder;
    int fd = -1;
    std::uint64_t device = 0;  // the held folder's, once asked for (a handle's never changes)
    std::uint64_t inode = 0;
  };
  const AnchoredFolder* root_;
  std::vector<Held> held_;  // a few: a batch fills one folder a copy, or a handful
};

/// The folder and the name of a file's path: its text before and after the last "/" (the folder
/// "" and the whole path for a bare name).
struct FolderAndName {
  std::string_view folder;
  const char* name;
};
FolderAndName folderAndName(const std::string& file);
inline FolderAndName folderAndName(const std::filesystem::path& file) {
  return folderAndName(file.native());
}

}  // namespace vessik
