#pragma once
// The planning side of a tidy: the caller's options, one planned move per file, and the plan with
// the queries the screens and the apply step read. A move's `from` is relative to the plan's
// source, its `to` to the plan's target; "" is the top of the folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik {

enum class TidyMode { copy, inPlace };

struct TidyOptions {
  enum class Undated { folder, fileDate };

  std::string pattern;                          // folder pattern for dated files
  std::map<std::string, std::string> prefixes;  // per camera display name
  bool keepNames = false;
  Undated undated = Undated::folder;
  TidyMode mode = TidyMode::copy;
  std::string timeZone;                           // Olson id (empty: the local zone)
  std::string monthLocale;                        // ICU locale id of the {monthLocal} token
  std::map<std::string, std::string> placeNames;  // detected place -> the user's name

  /// The name prefix of one file: none with keepNames, else the user's entry for its camera (even
  /// an empty one), else its preset's own prefix, else none.
  std::string prefix(const TidyFile& file) const;
  /// The label of a place for folder names: the user's name (trimmed) unless blank, else the place.
  std::optional<std::string> placeName(const std::optional<std::string>& place) const;

  bool operator==(const TidyOptions&) const = default;
};

struct TidyMove {
  enum class Kind { placed, numbered, undated };

  std::string from;
  std::string to;
  std::int64_t size = 0;
  Kind kind = Kind::placed;
  std::optional<std::string> sha256;
  std::optional<Date> date;  // capture date; absent for files filed by their file date
  std::optional<std::string> camera;

  bool operator==(const TidyMove&) const = default;
};

struct TidyLanding {
  std::string folder;
  int count = 0;
  std::vector<std::string> names;  // the first few new names, in move order

  bool operator==(const TidyLanding&) const = default;
};

struct TidyPlan {
  std::filesystem::path source;
  /// The scan's rootId: the source folder the plan was made from. Not in its JSON.
  std::optional<TidyFolderId> sourceId;
  /// Each planned file's modification time (whole seconds) as the scan found it, by `from`: what
  /// tells the files scanned on a drive without an identity. Not in its JSON.
  std::map<std::string, Date> scannedDates;
  std::filesystem::path target;  // equals source in place
  /// Copy mode: the identity of the drive the target lay on when the tidy began (when the target
  /// was chosen); apply refuses another drive found there. None when unknown. Not in its JSON.
  std::optional<std::string> targetVolume;
  TidyMode mode = TidyMode::copy;
  std::vector<TidyMove> moves;
  std::vector<std::string> alreadyThere;  // ascending
  /// Copy mode: where the target already holds each alreadyThere file's bytes (`to`), with what
  /// its move would have carried, so that apply can record a twin its manifest lacks. By `from`
  /// ascending.
  std::vector<TidyMove> alreadyThereAt;
  std::vector<TidySkip> skipped;  // by rel ascending
  std::vector<std::string> shortened;
  std::vector<std::string> newFolders;  // ascending, parents included
  int foldersBefore = 0;
  int foldersAfter = 0;
  std::string scope;  // "" for the whole folder; the refined sub-folder otherwise

  std::int64_t bytesToMove() const;
  int numberedMoves() const;
  int undatedMoves() const;
  std::vector<TidySkip> duplicates() const;
  /// Moves grouped by target folder (ascending), with at most limit names each.
  std::vector<TidyLanding> landings(int limit) const;
  /// Target folders that gather files from two or more source folders, with those folders.
  std::map<std::string, std::vector<std::string>> folderOrigins() const;

  bool operator==(const TidyPlan&) const = default;
};

const char* toString(TidyMode mode);
const char* toString(TidyOptions::Undated undated);
const char* toString(TidyMove::Kind kind);

inline constexpr auto tidyModeNames = json::names<TidyMode>("TidyMode", {"copy", "inPlace"});
inline constexpr auto tidyUndatedNames =
    json::names<TidyOptions::Undated>("Undated", {"folder", "fileDate"});
inline constexpr auto tidyMoveKindNames =
    json::names<TidyMove::Kind>("Kind", {"placed", "numbered", "undated"});

namespace tidy_json {
/// A time zone or locale as stored: {"identifier": id}.
json::Value encodeIdentifier(const std::string& id);
std::string decodeIdentifier(const json::Value& value, const json::Path& path);
}  // namespace tidy_json

template <>
inline constexpr auto json::codec<TidyOptions> = json::record(
    json::field("pattern", &TidyOptions::pattern), json::field("prefixes", &TidyOptions::prefixes),
    json::field("keepNames", &TidyOptions::keepNames),
    json::field("undated", &TidyOptions::undated, tidyUndatedNames),
    json::field("mode", &TidyOptions::mode, tidyModeNames),
    json::field("timeZone", &TidyOptions::timeZone,
                json::via<std::string>(tidy_json::encodeIdentifier, tidy_json::decodeIdentifier)),
    json::field("monthLocale", &TidyOptions::monthLocale,
                json::via<std::string>(tidy_json::encodeIdentifier, tidy_json::decodeIdentifier)),
    json::field("placeNames", &TidyOptions::placeNames));

template <>
inline constexpr auto json::codec<TidyMove> = json::record(
    json::field("from", &TidyMove::from), json::field("to", &TidyMove::to),
    json::field("size", &TidyMove::size), json::field("kind", &TidyMove::kind, tidyMoveKindNames),
    json::field("sha256", &TidyMove::sha256), json::field("date", &TidyMove::date),
    json::field("camera", &TidyMove::camera));

template <>
inline constexpr auto json::codec<TidyLanding> = json::record(
    json::field("folder", &TidyLanding::folder), json::field("count", &TidyLanding::count),
    json::field("names", &TidyLanding::names));

/// "source" and "target" as file URLs.
template <>
inline constexpr auto json::codec<TidyPlan> = json::record(
    json::field("source", &TidyPlan::source, json::fileURL),
    json::field("target", &TidyPlan::target, json::fileURL),
    json::field("mode", &TidyPlan::mode, tidyModeNames), json::field("moves", &TidyPlan::moves),
    json::field("alreadyThere", &TidyPlan::alreadyThere),
    json::field("alreadyThereAt", &TidyPlan::alreadyThereAt).omitWhenEmpty(),
    json::field("skipped", &TidyPlan::skipped), json::field("shortened", &TidyPlan::shortened),
    json::field("newFolders", &TidyPlan::newFolders),
    json::field("foldersBefore", &TidyPlan::foldersBefore),
    json::field("foldersAfter", &TidyPlan::foldersAfter), json::field("scope", &TidyPlan::scope));

json::Value toJson(const TidyOptions& options);
json::Value toJson(const TidyMove& move, json::DateStyle dates = json::DateStyle::iso8601);
json::Value toJson(const TidyLanding& landing);
json::Value toJson(const TidyPlan& plan, json::DateStyle dates = json::DateStyle::iso8601);
/// Strict readers. Throw json::DecodeError.
TidyMode tidyModeFromJson(const json::Value& value, const json::Path& path = {});
TidyOptions tidyOptionsFromJson(const json::Value& value, const json::Path& path = {});
TidyMove tidyMoveFromJson(const json::Value& value, const json::Path& path = {},
                          json::DateStyle dates = json::DateStyle::iso8601);
TidyLanding tidyLandingFromJson(const json::Value& value, const json::Path& path = {});
TidyPlan tidyPlanFromJson(const json::Value& value, const json::Path& path = {},
                          json::DateStyle dates = json::DateStyle::iso8601);

namespace Tidy {

/// The name alone when folder is empty, else folder + "/" + name.
std::string joinPath(std::string_view folder, std::string_view name);
/// A relative path without its last component ("" for a name at the top).
std::string_view parentPath(std::string_view rel);

}  // namespace Tidy

}  // namespace vessik
