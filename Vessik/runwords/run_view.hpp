#pragma once
// What the run's words read: the run's state with the stores and the platform around it, as one
// read-only view. Words are computed from it on every read and store nothing.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/run_history.hpp"
#include "Vessik/runwords/run_state.hpp"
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

  // Values the run model works out from its other services.
  /// A saved copy whose drive seems to be there under another name.
  std::optional<DriveQuestion> driveQuestion = {};
  /// The places offered for a copy: saved copies, picked folders, drives, this computer.
  std::vector<CopyTarget> copyChoices = {};
  /// This computer's own copy place: "Vessik" in the user's Movies folder.
  std::filesystem::path thisComputerFolder = {};
  /// The desk's title and detail, shown by the card of a stopped run.
  std::function<std::pair<std::string, std::string>()> stoppedWords = {};
  /// Where removable drives are mounted; a folder elsewhere is always reachable.
  std::vector<std::filesystem::path> removableRoots = {};
  /// Groups of two or more files in the phone's listing (Live Photos); 0 for a card.
  int phonePairs = 0;
  /// The time the words are read; the system's clock when absent.
  std::optional<Date> now = {};

  const RunHistory& runHistory() const;
  const ShelfView& cardShelf() const;
  const std::vector<MountedVolume>& mountedVolumes() const;
  /// The given inspector, or one that has no drive: nothing mounted, no sizes, not internal.
  const VolumeInspector& volumeInspector() const;
  Date currentDate() const { return now ? *now : Date::now(); }
};

/// The copies in use: the first copyCount targets numbered from 1, in order.
std::vector<Destination> destinations(const RunState& state);
/// The label of the first destination with this number, else "Copy " and the number.
std::string copyLabel(const RunState& state, int copy);
/// The labels of the destinations whose drive is not waiting, in order.
std::vector<std::string> liveLabels(const RunState& state);
/// The labels of every destination, in order.
std::vector<std::string> allLabels(const RunState& state);
/// Whether a copy at url saved on volume (none: a plain folder, always) is there now: only while a
/// mounted volume with that UUID holds url, never another drive mounted at the same folder.
bool onItsVolume(const std::filesystem::path& url, const std::optional<std::string>& volume,
                 const std::vector<MountedVolume>& volumes);
/// A folder's path in one form for comparing places: normalised, without a trailing "/".
std::string standardPath(const std::filesystem::path& folder);
/// "by month", "by day", "by camera", ...
std::string layoutWords(FolderLayout layout);
/// The last component of a path ("" for none); trailing slashes ignored.
std::string lastPathComponent(std::string_view path);

}  // namespace vessik::app
