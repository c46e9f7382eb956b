#include "engine/tidy/tidy_drive.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "engine/backup/sources/same_volume.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/tidy/tidy_error.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::Tidy {

namespace {

/// The id of the mount path (or, with an empty path, the folder fd) lies on; none where the kernel
/// does not tell.
std::optional<std::uint64_t> mountIdOf(int fd, const char* path) {
  struct statx st {};
  const int flags = *path ? 0 : AT_EMPTY_PATH;
  if (::statx(fd, path, flags, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID)) {
    return std::nullopt;
  }
  return st.stx_mnt_id;
}

void refuseOtherDrive(const AnchoredFolder& folder, const std::optional<std::string>& found,
                      const std::optional<std::string>& expected) {
  if (!found || !expected || sameVolume(*found, *expected)) return;
  logf("tidy finds the drive {} at {}, not the one it looked at ({})", *found,
       folder.path().string(), *expected);
  throw TidyError::otherDrive();
}

}  // namespace

TidyDrive::TidyDrive(const AnchoredFolder& folder, const VolumeInspector& volumes,
                     const std::optional<std::string>& expected)
    : folder_(folder), volumes_(volumes) {
  const std::optional<std::string> held = volumes_.volumeUUID(folder_.handlePath());
  refuseOtherDrive(folder_, held, expected);
  volume_ = expected ? expected : held;
  goodMount_ = mountIdOf(folder_.fd(), "");
}

void TidyDrive::check() const {
  if (!folder_.stillThere()) {
    // A folder at the path on another drive (one brought up in its place) is named as such; a
    // path that leads nowhere is a drive that went.
    refuseOtherDrive(folder_, volumes_.volumeUUID(folder_.path()), volume_);
    throw TidyError::sourceMissing();
  }
  if (!volume_) return;
  const std::optional<std::uint64_t> mount = mountIdOf(AT_FDCWD, folder_.path().c_str());
  if (mount && mount == goodMount_) return;
  refuseOtherDrive(folder_, volumes_.volumeUUID(folder_.path()), volume_);
  goodMount_ = mount;
}

void TidyDrive::checkFiles(const std::vector<TidyMove>& moves, std::size_t first, std::size_t count,
                           const std::map<std::string, Date>& scanned) const {
  if (volume_ || first >= moves.size()) return;
  const std::size_t end = std::min(moves.size(), first + count);
  bool dated = false;
  for (std::size_t i = first; i < end; ++i) {
    const auto it = scanned.find(moves[i].from);
    if (it == scanned.end()) continue;
    dated = true;
    const std::optional<std::filesystem::path> file =
        joinInside(folder_.handlePath(), moves[i].from);
    struct stat st {};
    // One file as scanned is enough: a user may have changed or moved others meanwhile, which
    // then fail on their own.
    if (file && ::stat(file->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == moves[i].size &&
        static_cast<double>(st.st_mtim.tv_sec) == it->second.secondsSince1970) {
      return;
    }
  }
  if (!dated) return;
  logf("tidy finds none of the files it scanned at {} as it found them: another drive",
       folder_.path().string());
  throw TidyError::otherDrive();
}

}  // namespace vessik::Tidy
