#pragma once
// Where a folder sort stands, the one question it may ask, and the sentences the sorter shows:
// the desk's status line, its failures and its notification. Pure functions; no Qt.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

struct SortState {
  enum class Kind { looking, naming, stopped, failed, idle, finding, planning };

  Kind kind = Kind::idle;
  int done = 0;         // looking, naming; stopped: the files looked at
  int total = 0;        // looking, naming, stopped
  std::string message;  // failed

  static SortState looking(int done, int total) { return {Kind::looking, done, total, {}}; }
  static SortState naming(int done, int total) { return {Kind::naming, done, total, {}}; }
  static SortState stopped(int looked, int total) { return {Kind::stopped, looked, total, {}}; }
  static SortState failed(std::string message) { return {Kind::failed, 0, 0, std::move(message)}; }
  static SortState idle() { return {}; }
  static SortState finding() { return {Kind::finding, 0, 0, {}}; }
  static SortState planning() { return {Kind::planning, 0, 0, {}}; }

  /// Finding, looking or naming: a sort is under way.
  bool busy() const {
    return kind == Kind::finding || kind == Kind::looking || kind == Kind::naming;
  }
  bool operator==(const SortState&) const = default;
};

/// "idle", "finding", "planning"; {"looking":{"done":1,"total":4}}, {"naming":{...}},
/// {"stopped":{"looked":1,"total":4}}, {"failed":{"_0":"..."}}.
json::Value toJson(const SortState& state);
/// The same form back. Throws json::DecodeError for anything else.
SortState sortStateFromJson(const json::Value& value);

/// The one question asked before saving: split the main collection by month or year?
struct SplitQuestion {
  std::string id;
  std::string name;
  int files = 0;
  int months = 0;  // distinct capture months among its files
  int years = 0;

  bool operator==(const SplitQuestion&) const = default;
};

json::Value toJson(const SplitQuestion& question);

/// The front desk's line about the sort of the folder named name; none when idle or failed.
/// Counts in the current locale's grouping.
std::optional<std::string> statusLine(const SortState& state, std::string_view name, bool stopping);

/// "There are no photos or clips in <name>."
std::string nothingToSortSentence(std::string_view name);
/// "The <n> photos and clips in <name> are only in iCloud. Download them in the file manager
/// first, and Vessik will sort them."
std::string onlyInCloudSentence(int inCloud, std::string_view name);
/// "<name> isn't there any more. Plug it back in and sort it again; what's done is saved."
std::string folderGoneSentence(std::string_view name);
/// "I couldn't save the collections: " + reason.
std::string saveProblemSentence(std::string_view reason);
/// The notification when a plan is ready: "<name> is ready to sort".
std::string readyTitle(std::string_view name);
/// "Vessik looked at <n> photos and clips. See the plan before anything is saved."
std::string readyBody(int notes);

/// What a renamed collection keeps of its old name: for a trip (id "trip-..."), the ", Mar 3 ..."
/// date range at the end of its name; "" otherwise.
std::string renameSuffix(std::string_view id, std::string_view name);

/// A volume's one-line label: its trimmed name and its capacity ("Untitled · 64 GB"), either
/// alone, or none when neither is there.
std::optional<std::string> mountedVolumeLine(const MountedVolume& volume);

}  // namespace vessik::app
