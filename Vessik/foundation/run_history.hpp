#pragma once
// What the app remembers between runs ("runs.json"): saved copies, the naming plan of every
// camera and card it has seen, one record per finished run, one-time flags and the user's names
// for places. Records are values; equality decides whether a change is written.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

/// Whether runs of a camera ask first or go on autopilot; stored as the case name.
enum class RunMode { askFirst, autopilot };

std::string_view rawValue(RunMode mode);
std::optional<RunMode> runModeNamed(std::string_view text);

struct SavedCopy {
  std::string label;
  std::optional<std::string> volumeUUID;
  std::optional<std::string> volumeName;
  std::string path;  // relative to the volume's root with a UUID, else absolute

  bool operator==(const SavedCopy&) const = default;
};

struct CameraRecord {
  std::string key;  // the camera key
  std::string presetID;
  std::string name;
  std::string prefix;  // empty, or ends in "_"
  std::string folderPattern;
  RunMode mode = RunMode::askFirst;
  int runs = 0;

  bool operator==(const CameraRecord&) const = default;
};

/// One remembered card volume.
struct GearRecord {
  std::string volumeUUID;
  std::string name;
  std::string prefix;
  std::string folderPattern;
  RunMode mode = RunMode::askFirst;
  std::optional<std::string> bodyKey;
  std::string presetID;
  std::optional<std::string> modelKey;
  std::optional<Date> lastSeen;

  bool operator==(const GearRecord&) const = default;
};

/// The card a run read and the result the desk keeps of it while the app is closed: the run's
/// summary (without the lists only its hand back shows) and its copies. With it a card keeps its
/// result after a restart, a copy that waited for its drive is still caught up, and a fill or a
/// mirror that completes that copy raises the run's verdict. A run that was not safe keeps only
/// the card: a newer run of the card tells that an older result no longer holds.
struct CardRun {
  std::string card;                       // the card's mount point
  std::optional<std::string> cardVolume;  // the card's volume UUID, when it has one
  RunSummary summary;
  std::vector<Destination> copies;

  bool operator==(const CardRun&) const = default;
};

/// The summary as a record keeps it: junk, date fallbacks and clip gaps left out, and the failed
/// files of a run that was not safe.
RunSummary keptSummary(RunSummary summary);

struct RunRecord {
  std::string jobId;
  Date date;
  std::string camera;
  int media = 0;
  int copied = 0;
  int alreadyPresent = 0;
  std::int64_t bytes = 0;
  RunVerdict verdict;
  std::vector<std::string> copies;
  std::optional<std::string> cameraID;
  std::optional<int> verifiedCopies;
  std::optional<std::int64_t> bytesCopied;
  std::optional<CardRun> cardRun;  // for a run of a card

  /// "1 of 2 copies", "1 copy", "2 copies": verified (or the number of copies when absent) of
  /// the copies written to.
  std::string copiesLine() const;

  bool operator==(const RunRecord&) const = default;
};

struct RunHistory {
  std::vector<SavedCopy> copies;
  std::vector<CameraRecord> cameras;
  std::vector<RunRecord> runs;  // oldest first
  std::vector<GearRecord> gear;
  std::map<std::string, int> autopilotDeclines;
  std::vector<std::string> declinedDrives;
  std::optional<int> secondCopyNudgeAt;
  bool secondCopyNudgeOff = false;
  bool wantsSecondCopy = false;
  bool vessikShareOffered = false;
  std::map<std::string, std::string> placeNames;

  bool operator==(const RunHistory&) const = default;
};

/// Absent optional fields are left out; the three flags are always written; dates ISO 8601.
json::Value toJson(const RunHistory& history);
/// Top-level keys optional (null is missing); inside records the required keys must be there and
/// of the right type. Any fault throws json::DecodeError. Unknown keys are ignored.
RunHistory runHistoryFromJson(const json::Value& value);

json::Value toJson(const SavedCopy& copy);
json::Value toJson(const CameraRecord& record);
json::Value toJson(const GearRecord& record);
json::Value toJson(const RunRecord& record);
/// {"card", "cardVolume" (when known), "summary", "copies"}.
json::Value toJson(const CardRun& kept);
SavedCopy savedCopyFromJson(const json::Value& value, const json::Path& path = {});
CameraRecord cameraRecordFromJson(const json::Value& value, const json::Path& path = {});
GearRecord gearRecordFromJson(const json::Value& value, const json::Path& path = {});
RunRecord runRecordFromJson(const json::Value& value, const json::Path& path = {});
CardRun cardRunFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::app
