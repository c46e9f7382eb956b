#pragma once
// The folder a tidy works in, held open, with the identity of the drive it must stay on: another
// drive brought up at the same folder shows its top folder under the same device and inode (inode
// 2 on every ext4 drive, the device number of the drive before), so only its identity tells it
// from the one the tidy looked at.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/tidy/tidy_plan_records.hpp"

namespace vessik::Tidy {

class TidyDrive {
 public:
  /// Checks folder (held, its path not yet left) against expected, the identity the folder's
  /// drive was seen with before (a scan's; none when unknown), and keeps the identity it shows
  /// through the handle for the checks to come. Throws TidyError::otherDrive() when both are known
  /// and name two drives. folder and volumes must outlive this.
  TidyDrive(const AnchoredFolder& folder, const VolumeInspector& volumes,
            const std::optional<std::string>& expected);

  const AnchoredFolder& folder() const { return folder_; }
  /// The identity kept: expected, else the one found through the handle; none when neither is
  /// known.
  const std::optional<std::string>& volume() const { return volume_; }

  /// Throws TidyError::otherDrive() when the path leads to a folder on a drive of another
  /// identity (through another mount, or to another folder there), and TidyError::sourceMissing()
  /// when it leads nowhere or to another folder of no other drive.
  /// Asks the identity only when the path's mount is not the one last found good.
  void check() const;

  /// For a drive without an identity, what it can tell instead: of the moves [first, first +
  /// count) whose file the scan dated (scanned, by `from`), at least one must still be there, below
  /// the held folder, with the move's size and the scanned modification time. Throws
  /// TidyError::otherDrive() when none is; does nothing for a drive with an identity or when no
  /// move of the range was dated.
  void checkFiles(const std::vector<TidyMove>& moves, std::size_t first, std::size_t count,
                  const std::map<std::string, Date>& scanned) const;

 private:
  const AnchoredFolder& folder_;
  const VolumeInspector& volumes_;
  std::optional<std::string> volume_;
  mutable std::optional<std::uint64_t> goodMount_;
};

}  // namespace vessik::Tidy
