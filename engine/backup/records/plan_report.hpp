#pragma once
// What a run of a request would do: numbers, examples, folders and the questions to settle first.
//
// JSON: each record is one object keyed by its field names. "dateConflict", "clockConflict",
// "firstDate" and "lastDate" are left out when absent and read as absent when missing or null;
// "invalidNames" and "linksOutside" are left out when empty and read as empty when missing or null;
// every other key is written always and required. "neededBytes" is keyed by the decimal text of the
// copy number. Dates take the style the caller picks: ISO 8601 for pretty files, seconds since 2001
// where the value must read back to the same instant (engine events).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/camera/clip_gap.hpp"
#include "engine/backup/camera/clock_conflict.hpp"
#include "engine/backup/records/date_source.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik {

/// One of the first media items in planning order, with the name it would get.
struct PlanExample {
  std::string original;  // path relative to the source root
  std::string becomes;   // path relative to a copy's root
  DateSource dateSource = DateSource::embedded;

  bool operator==(const PlanExample&) const = default;
};

/// A folder that would receive files, with the first names that would land there.
struct FolderLanding {
  std::string folder;              // relative to a copy's root, levels joined by "/"
  int count = 0;                   // files a run would copy into it
  std::vector<std::string> names;  // first planned names (at most 4), in planning order

  bool operator==(const FolderLanding&) const = default;
};

/// Files dated by modification time whose own dated folders receive no embedded-dated file.
struct DateConflict {
  std::vector<std::string> files;            // in item order
  std::vector<std::string> fallbackFolders;  // each once, ascending
  std::string batchFolder;                   // the folder most embedded-dated files go to
  Date batchDate;                            // date of its first embedded-dated file

  bool operator==(const DateConflict&) const = default;
};

struct PlanReport {
  int media = 0;
  std::int64_t bytes = 0;
  int wouldCopy = 0;
  int alreadySafe = 0;  // media - wouldCopy
  int helpersSkipped = 0;
  std::vector<std::string> junkSkipped;
  std::vector<PlanExample> examples;        // at most 3
  std::map<std::string, int> folders;       // folder -> files a run would copy into it
  std::vector<std::string> dateFallbacks;   // in item order
  std::map<int, std::int64_t> neededBytes;  // mounted copy -> bytes it still lacks
  std::vector<int> waitingCopies;           // in request order
  std::vector<std::vector<int>> sameDiskGroups;
  std::vector<ClipGap> clipGaps;
  std::optional<DateConflict> dateConflict;
  std::optional<ClockConflict> clockConflict;
  std::vector<FolderLanding> landing;  // sorted by folder
  std::optional<Date> firstDate;       // present exactly when wouldCopy > 0
  std::optional<Date> lastDate;
  std::map<std::string, int> places;  // place -> files a run would copy taken there
  /// Source files whose names are not valid UTF-8, shown with U+FFFD for each invalid sequence,
  /// in listing order: a run cannot carry them and reports them as failed. Not among `media`.
  std::vector<std::string> invalidNames;
  /// Links on the source that lead outside it, in listing order: skipped, never read.
  std::vector<std::string> linksOutside;

  bool operator==(const PlanReport&) const = default;
};

json::Value toJson(const PlanExample& example);
json::Value toJson(const FolderLanding& landing);
json::Value toJson(const DateConflict& conflict, json::DateStyle style);
/// The keys in field order, the optional ones only when present.
json::Value toJson(const PlanReport& report, json::DateStyle style);

/// Each throws json::DecodeError for a missing, null or wrong-typed required key, an optional key
/// of the wrong type, an unknown date source, or a "neededBytes" key that is not a decimal number.
PlanExample planExampleFromJson(const json::Value& value, const json::Path& path = {});
FolderLanding folderLandingFromJson(const json::Value& value, const json::Path& path = {});
DateConflict dateConflictFromJson(const json::Value& value, json::DateStyle style,
                                  const json::Path& path = {});
PlanReport planReportFromJson(const json::Value& value, json::DateStyle style,
                              const json::Path& path = {});

}  // namespace vessik
