#pragma once
// The move log "vessik-moves.json" inside a folder tidied in place: run by run, every move a tidy
// is about to make, written before the first file is touched, so the newest tidy can be taken back
// after a stop or a crash. And the summary of an apply or undo.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/tidy/tidy_plan_records.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik {

struct MoveRun {
  std::string id;     // a job id; also the summary's runId
  Date date;          // when the run started
  std::string scope;  // the plan's scope
  std::vector<TidyMove> moves;
  std::vector<std::string> newFolders;
  std::vector<std::string> removedFolders;  // sorted; empty until finished
  bool finished = false;
  bool undone = false;

  bool operator==(const MoveRun&) const = default;
};

struct MoveLog {
  static constexpr std::string_view fileName = "vessik-moves.json";
  /// The largest log read, as large as a drive index may be: a larger one is unreadable.
  static constexpr std::size_t largestFile = std::size_t{512} << 20;

  int version = 1;
  std::vector<MoveRun> runs;  // oldest first; only ever appended and flagged

  static MoveLog empty() { return MoveLog{}; }
  static std::filesystem::path fileURL(const std::filesystem::path& folder);

  /// The folder's log. Never fails: a missing, unreadable or undecodable file gives the empty log.
  static MoveLog load(const std::filesystem::path& folder);
  /// The log a writer starts from: as load, but a file that exists and cannot be read or decoded is
  /// first set aside as "vessik-moves.json.unreadable-<stamp>" so the next save cannot lose it.
  /// Throws std::filesystem::filesystem_error when it cannot be set aside.
  static MoveLog loadForWriting(const std::filesystem::path& folder);
  /// Writes the log atomically (pretty, keys sorted, ISO 8601 dates), first removing the
  /// temporaries of saves that died before their rename (never a live save's). Throws the encoding
  /// or writing error; the old file then stays.
  static void save(const MoveLog& log, const std::filesystem::path& folder);

  /// The newest run not undone (finished or not), or nullptr.
  MoveRun* lastOpenRun();
  const MoveRun* lastOpenRun() const;

  bool operator==(const MoveLog&) const = default;
};

struct TidySummary {
  TidyMode mode = TidyMode::copy;
  int placed = 0;
  int numbered = 0;
  int undated = 0;
  int alreadyThere = 0;
  std::vector<TidySkip> skipped;
  std::map<std::string, std::string> failed;  // move's from -> reason
  std::vector<std::string> removedFolders;
  std::filesystem::path target;
  std::optional<std::string> runId;

  /// Every file the operation accounted for.
  int fileCount() const {
    return placed + alreadyThere + static_cast<int>(skipped.size() + failed.size());
  }

  bool operator==(const TidySummary&) const = default;
};

/// Every key required.
template <>
inline constexpr auto json::codec<MoveRun> = json::record(
    json::field("id", &MoveRun::id), json::field("date", &MoveRun::date),
    json::field("scope", &MoveRun::scope), json::field("moves", &MoveRun::moves),
    json::field("newFolders", &MoveRun::newFolders),
    json::field("removedFolders", &MoveRun::removedFolders),
    json::field("finished", &MoveRun::finished), json::field("undone", &MoveRun::undone));

template <>
inline constexpr auto json::codec<MoveLog> = json::record(json::field("version", &MoveLog::version),
                                                          json::field("runs", &MoveLog::runs));

/// "runId" only when present.
template <>
inline constexpr auto json::codec<TidySummary> = json::record(
    json::field("mode", &TidySummary::mode, tidyModeNames),
    json::field("placed", &TidySummary::placed), json::field("numbered", &TidySummary::numbered),
    json::field("undated", &TidySummary::undated),
    json::field("alreadyThere", &TidySummary::alreadyThere),
    json::field("skipped", &TidySummary::skipped), json::field("failed", &TidySummary::failed),
    json::field("removedFolders", &TidySummary::removedFolders),
    json::field("target", &TidySummary::target, json::fileURL),
    json::field("runId", &TidySummary::runId));

}  // namespace vessik
