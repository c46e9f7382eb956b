#pragma once
// Each copy's root held open for the whole run, so that every write reaches the drive the copy was
// planned on and a copy whose root no longer leads there is found before anything on it counts.
// Paths kept, recorded and shown stay the user's; only the calls that touch a copy go through().

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/core/anchored_folder.hpp"

namespace vessik {

class VolumeInspector;

/// A copy's root that no longer leads to the drive it was planned on.
struct CopyGone : std::runtime_error {
  explicit CopyGone(int copy);
  int copy;
};

class CopyAnchors {
 public:
  CopyAnchors() = default;
  /// Holds the root of every destination. A root that cannot be held (logged), or that is no
  /// longer on a mounted drive once held (the drive went after it was planned, leaving its mount
  /// point folder: goneBeforeCarry), is held by nothing: through() leaves its paths as given and
  /// stillThere() is false, so nothing may be written to that copy.
  CopyAnchors(const std::vector<Destination>& destinations, const VolumeInspector& volumes);

  bool held(int copy) const { return held_.contains(copy); }
  /// The copy's drive went between the plan and the hold.
  bool goneBeforeCarry(int copy) const { return goneBeforeCarry_.contains(copy); }

  /// path (the copy's root or below it) as reached through the copy's held root; any other path,
  /// or any path of a copy held by nothing, as given. Never canonicalise what comes back.
  std::filesystem::path through(int copy, const std::filesystem::path& path) const;
  /// The copy's held root, for what reaches its files through it (HeldFolders); nullptr when it is
  /// held by nothing (its paths then taken as given, as through() leaves them).
  const AnchoredFolder* root(int copy) const;
  /// The inverse of through(): the user's path of a path reached through the copy's held root.
  std::filesystem::path shown(int copy, const std::filesystem::path& path) const;

  /// Whether the copy's root still leads to the folder held at preparation. Never throws.
  bool stillThere(int copy) const;
  /// Throws CopyGone when stillThere(copy) is false.
  void requireThere(int copy) const;

 private:
  std::map<int, AnchoredFolder> held_;
  std::set<int> goneBeforeCarry_;
};

}  // namespace vessik
