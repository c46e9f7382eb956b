#pragma once
// What the run's words read: the run's state with the stores and the platform around it, as one
// read-only view. Words are computed from it on every read and store nothing.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Vessik/foundation/run_history.hpp"
#include "Vessik/run/run_state.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

/// The card shelf as the words see it: each card's last result and its count of new files, by
/// the path of the card's mount point.
struct ShelfView {
  std::map<std::string, DoneNote> done;
  std::map<std::string, int> newCounts;
};

/// The run's state and its surroundings. Every member but the state may be left out: the words
/// then read an empty history, shelf and volume list, and an inspector that knows nothing.
struct RunView {
  const RunState& state;
  const RunHistory* history = nullptr;
  const ShelfView* shelf = nullptr;
  const std::vector<MountedVolume>* volumes = nullptr;
  const VolumeInspector* inspector = nullptr;

  const RunHistory& runHistory() const;
  const ShelfView& cardShelf() const;
  const std::vector<MountedVolume>& mountedVolumes() const;
  /// The given inspector, or one that has no drive: nothing mounted, no sizes, not internal.
  const VolumeInspector& volumeInspector() const;
};

/// The copies in use: the first copyCount targets numbered from 1, in order.
std::vector<Destination> destinations(const RunState& state);
/// The label of the first destination with this number, else "Copy " and the number.
std::string copyLabel(const RunState& state, int copy);

}  // namespace vessik::app
