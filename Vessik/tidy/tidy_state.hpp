#pragma once
// The state of the one tidy the app walks through at a time, as plain values: the Tidier
// (tidier.hpp) holds one TidyState and tells observers when a field changes. The queries below
// read it and nothing else, so they are tested without Qt.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/collections/footage_collection.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/tidy/move_log.hpp"
#include "engine/tidy/tidy_plan_records.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::app {

/// Where the current folder stands; the order is the stage's index.
enum class TidyStage { idle, checkIn, plan, carry, handBack };

/// How tidied folders are named.
enum class TidyLayout { month, day, dayPlace, camera, place };

/// How a tidied folder is split further.
enum class TidySplit { day, dayPlace, camera, place, type, collections };

const char* toString(TidyStage stage);
const char* toString(TidyLayout layout);
const char* toString(TidySplit split);
std::optional<TidyStage> tidyStageFromString(std::string_view text);
std::optional<TidyLayout> tidyLayoutFromString(std::string_view text);
std::optional<TidySplit> tidySplitFromString(std::string_view text);

/// One finished tidy; identified by its target.
struct TidyRecent {
  std::string source;
  std::string target;
  bool inPlace = false;
  int files = 0;
  int folders = 0;
  Date date;
  bool undone = false;

  bool operator==(const TidyRecent&) const = default;
};

/// A large value shared with the jobs that read it, compared by what it holds.
template <class T>
struct Shared {
  std::shared_ptr<const T> value;

  Shared() = default;
  Shared(std::shared_ptr<const T> held) : value(std::move(held)) {}  // NOLINT: a plain holder
  explicit operator bool() const { return value != nullptr; }
  const T& operator*() const { return *value; }
  const T* operator->() const { return value.get(); }
  bool operator==(const Shared& other) const {
    if (value == other.value) return true;
    return value && other.value && *value == *other.value;
  }
};

/// Refining one folder of a tidied folder further.
struct TidyRefining {
  std::filesystem::path root;
  Shared<TidyScan> scan;                // every file under root; none while it is read
  std::optional<TidyProgress> reading;  // the scan's latest progress
  std::optional<std::string> folder;    // relative to root ("" for root itself)
  TidySplit split = TidySplit::dayPlace;
  Shared<TidyPlan> plan;                       // the split of folder
  std::vector<FootageCollection> collections;  // of the earlier sort of root
  bool working = false;                        // a scan, apply or undo of this refine runs
  std::optional<TidySummary> done;             // the last apply; cleared by undo or a new choice
  int before = 0;                              // files in folder when the apply started
  std::optional<std::string> problem;
  int token = 0;  // which refine this is: a job's finish acts only on its own refine

  bool operator==(const TidyRefining&) const = default;
};

/// The observed fields of the Tidier, in declaration order, with the values a new one starts with.
struct TidyState {
  TidyStage stage = TidyStage::idle;
  std::optional<std::filesystem::path> source;
  Shared<TidyScan> scan;
  std::optional<TidyProgress> reading;
  Shared<TidyPlan> plan;
  bool planning = false;
  std::optional<TidyProgress> carrying;
  std::optional<Date> started;
  bool paused = false;
  std::optional<TidySummary> summary;
  std::optional<int> undoneCount;
  bool undoing = false;
  std::optional<std::string> problem;
  std::vector<TidyRecent> recents;
  std::optional<TidyRefining> refining;
  TidyLayout layout = TidyLayout::month;
  bool monthNumbers = false;
  bool keepNames = false;
  std::map<std::string, std::string> prefixes;
  TidyMode mode = TidyMode::copy;
  std::optional<TidyOptions::Undated> undated;
  std::optional<std::filesystem::path> target;

  /// Refine jobs running, for the refine on screen or one already closed.
  int refineJobs = 0;
  /// Refines applied inside the handed-back tidy's folder and not undone since.
  int refinesOpen = 0;
  /// The display name of source (a volume's name at its mount point, else the folder's last
  /// component); empty without a source. Worked out when source is set.
  std::string sourceName;
};

// Queries of the state. Pure; none fails.

/// A scan or carry runs, an undo runs, or a refine job runs (its sheet open or not).
bool isBusy(const TidyState& state);
/// A scan with undated files while the undated question is open.
bool needsUndatedAnswer(const TidyState& state);
/// There is a source, it is writable and it is not on a camera card (the caller asks the disk).
bool canReorganizeInPlace(const TidyState& state, bool writable, bool cameraCard);
/// The hand-back's undo can be offered: an in-place tidy handed back, not undone, nothing busy.
bool canUndo(const TidyState& state);
/// A carry may start: a plan, no re-plan running, the undated question answered.
bool canCarry(const TidyState& state);

/// The folder template of a layout: "{yyyy}/{yyyy}-{mm}-{month}" for month with names.
std::string layoutTemplate(bool monthNumbers, TidyLayout layout);
/// The engine's options from the user's choices, with the zone and place names given now.
TidyOptions options(const TidyState& state, std::string timeZone,
                    std::map<std::string, std::string> placeNames);
/// The prefix offered for a camera without an entry: the saved prefix of its preset, else the
/// preset's own, else empty (also without a preset id).
std::string prefixFor(const std::optional<std::string>& presetID,
                      const std::map<std::string, std::string>& savedPrefixes);
/// A prefix as the user typed it, made safe for file names: "/" becomes "-", NUL and control
/// characters go, then at most 6 characters (grapheme clusters).
std::string cleanPrefix(std::string_view text);

/// The status line under the stage header.
std::string stageLine(const TidyState& state);
/// The plan in one sentence; empty without a plan.
std::string planSentence(const TidyState& state);

/// The entry a finished carry adds to the recents, and the list with it on top (earlier entries
/// of the same target dropped).
TidyRecent recentOf(const TidyPlan& plan, const TidySummary& summary, Date now);
std::vector<TidyRecent> withRecent(const std::vector<TidyRecent>& recents, TidyRecent recent);
/// The list with the first entry whose target is folder marked undone; nullopt when none is.
std::optional<std::vector<TidyRecent>> markedUndone(const std::vector<TidyRecent>& recents,
                                                    const std::filesystem::path& folder);

/// The notification of a finished tidy: its title and body.
struct TidyNotice {
  std::string title;
  std::string body;
  bool operator==(const TidyNotice&) const = default;
};
TidyNotice tidiedNotice(const std::string& sourceName, const TidyRecent& recent);

inline constexpr auto tidyStageNames =
    json::names<TidyStage>("Stage", {"idle", "checkIn", "plan", "carry", "handBack"});
inline constexpr auto tidyLayoutNames =
    json::names<TidyLayout>("Layout", {"month", "day", "dayPlace", "camera", "place"});

}  // namespace vessik::app

namespace vessik {

/// Every key required; dates ISO 8601.
template <>
inline constexpr auto json::codec<app::TidyRecent> = json::record(
    json::field("source", &app::TidyRecent::source),
    json::field("target", &app::TidyRecent::target),
    json::field("inPlace", &app::TidyRecent::inPlace),
    json::field("files", &app::TidyRecent::files),
    json::field("folders", &app::TidyRecent::folders), json::field("date", &app::TidyRecent::date),
    json::field("undone", &app::TidyRecent::undone));

}  // namespace vessik
