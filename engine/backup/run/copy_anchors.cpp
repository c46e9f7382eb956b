// Each copy's root held open for the run, and the checks that it still leads to its drive.

#include "engine/backup/run/copy_anchors.hpp"

#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

CopyGone::CopyGone(int c)
    : std::runtime_error("copy " + std::to_string(c) + " was unplugged during the carry"),
      copy(c) {}

CopyAnchors::CopyAnchors(const std::vector<Destination>& destinations,
                         const VolumeInspector& volumes) {
  for (const Destination& destination : destinations) {
    AnchoredFolder root;
    try {
      root = AnchoredFolder(destination.url);
    } catch (const fs::filesystem_error& error) {
      logf("cannot hold the root of copy {}: {}", destination.copy, error.what());
      continue;
    }
    // Checked once held: a drive that went before the hold leaves it on the folder left on the
    // computer's disk, one that goes after it no longer lies at the path.
    if (!isHeldDriveThere(root, volumes, destination.volume)) {
      logf("copy {} was unplugged before the carry: {} is no longer on its drive", destination.copy,
           destination.url.string());
      goneBeforeCarry_.insert(destination.copy);
      continue;
    }
    // A manifest writer killed in a write leaves its lock file, and may leave a torn end: the next
    // job on the drive takes both away.
    Manifest::clearDeadWriter(root.handlePath());
    held_.emplace(destination.copy, std::move(root));
  }
}

fs::path CopyAnchors::through(int copy, const fs::path& path) const {
  auto held = held_.find(copy);
  return held == held_.end() ? path : held->second.through(path);
}

const AnchoredFolder* CopyAnchors::root(int copy) const {
  auto held = held_.find(copy);
  return held == held_.end() ? nullptr : &held->second;
}

fs::path CopyAnchors::shown(int copy, const fs::path& path) const {
  auto held = held_.find(copy);
  return held == held_.end() ? path : held->second.shown(path);
}

bool CopyAnchors::stillThere(int copy) const {
  auto held = held_.find(copy);
  return held != held_.end() && held->second.stillThere();
}

void CopyAnchors::requireThere(int copy) const {
  if (!stillThere(copy)) throw CopyGone(copy);
}

}  // namespace vessik
