/*
 * Answers questions about a tidy's options and its finished plan, and turns both into JSON and
 * back. The options side picks a file's name prefix and a place's label by falling from the user's
 * entry to a default. The plan side counts, filters and groups the moves in one pass over them,
 * with parentPath supplying the folder each move leaves or enters; nothing is cached, so each call
 * walks the list again. The JSON functions are thin wrappers over the codecs and name tables
 * declared in the header.
 */
#include "engine/tidy/tidy_plan_records.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/core/file_url.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace Tidy {

std::string joinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  out += '/';
  out += name;
  return out;
}

// The result is a view into rel's own characters, so it is valid only while that text lives
// unchanged. Repeated calls climb one folder at a time: "a/b/c.jpg" gives "a/b", then "a", then
// "".
std::string_view parentPath(std::string_view rel) {
  auto slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : rel.substr(0, slash);
}

}  // namespace Tidy

std::string TidyOptions::prefix(const TidyFile& file) const {
  if (keepNames) return {};
  if (file.camera) {
    // Returning on any entry found, even an empty one, is what lets a user switch a camera's
    // preset prefix off.
    if (auto it = prefixes.find(*file.camera); it != prefixes.end()) return it->second;
  }
  if (file.presetID) {
    if (const CameraPreset* preset = CameraPreset::withId(*file.presetID)) return preset->prefix;
  }
  return {};
}

std::optional<std::string> TidyOptions::placeName(const std::optional<std::string>& place) const {
  if (!place) return std::nullopt;
  if (auto it = placeNames.find(*place); it != placeNames.end()) {
    // Only spaces and tabs at the ends are cut, and on a view, so the stored name stays as typed.
    // A name made of nothing else ends up empty and falls through to the place itself.
    std::string_view trimmed = it->second;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
      trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) {
      trimmed.remove_suffix(1);
    }
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return place;
}

std::int64_t TidyPlan::bytesToMove() const {
  std::int64_t total = 0;
  for (const auto& move : moves) total += move.size;
  return total;
}

int TidyPlan::numberedMoves() const {
  int count = 0;
  for (const auto& move : moves) count += move.kind == TidyMove::Kind::numbered;
  return count;
}

int TidyPlan::undatedMoves() const {
  int count = 0;
  for (const auto& move : moves) count += move.kind == TidyMove::Kind::undated;
  return count;
}

std::vector<TidySkip> TidyPlan::duplicates() const {
  std::vector<TidySkip> out;
  for (const auto& skip : skipped) {
    if (skip.reason == TidySkipReason::duplicate) out.push_back(skip);
  }
  return out;
}

std::vector<TidyLanding> TidyPlan::landings(int limit) const {
  // Keyed by views into the moves' own paths: no string is made per move.
  std::unordered_map<std::string_view, std::size_t> index;
  std::vector<TidyLanding> out;
  for (const auto& move : moves) {
    const std::string_view folder = Tidy::parentPath(move.to);
    // The value is the slot the folder's landing will take if it is new. For moves into a, b, a
    // the slots are 0, 1 and then 0 again. Positions stay right when out grows, where pointers to
    // its elements would not.
    auto [it, added] = index.try_emplace(folder, out.size());
    if (added) out.push_back(TidyLanding{std::string(folder), 0, {}});
    TidyLanding& landing = out[it->second];
    ++landing.count;
    // Count goes on rising past the limit; only the names stop. The signed comparison makes a zero
    // or negative limit keep no names.
    if (static_cast<int>(landing.names.size()) < limit) {
      landing.names.emplace_back(lastPathComponent(move.to));
    }
  }
  // Sorting has to wait until the loop is over, because index holds positions in the unsorted
  // list.
  sortPlain(out, [](const TidyLanding& l) -> const std::string& { return l.folder; });
  return out;
}

std::map<std::string, std::vector<std::string>> TidyPlan::folderOrigins() const {
  // Views into the moves' own paths, made into strings only for the folders that are kept.
  std::unordered_map<std::string_view, std::vector<std::string_view>> origins;
  for (const auto& move : moves) {
    std::string_view source = Tidy::parentPath(move.from);
    // Files lying at the top of the source do not count as coming from a folder.
    if (source.empty()) continue;
    if (move.kind == TidyMove::Kind::undated && !move.date) continue;
    // A folder's files mostly come one after another from the same folder.
    auto& sources = origins[Tidy::parentPath(move.to)];
    // This drops only neighbouring repeats to keep the list short: A, A, B, A is kept as A, B, A,
    // and the sort and unique below remove the last repeat.
    if (sources.empty() || sources.back() != source) sources.push_back(source);
  }
  std::map<std::string, std::vector<std::string>> out;
  for (auto& [folder, sources] : origins) {
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    if (sources.size() < 2) continue;
    std::vector<std::string> list(sources.begin(), sources.end());
    // The earlier sort only brought equal names together for unique; this one sets the order
    // callers see.
    sortPlain(list, [](const std::string& s) -> const std::string& { return s; });
    out.emplace(folder, std::move(list));
  }
  return out;
}

const char* toString(TidyMode mode) { return tidyModeNames.name(mode); }

const char* toString(TidyOptions::Undated undated) { return tidyUndatedNames.name(undated); }

const char* toString(TidyMove::Kind kind) { return tidyMoveKindNames.name(kind); }

namespace tidy_json {

json::Value encodeIdentifier(const std::string& id) {
  return json::Value::object({{"identifier", id}});
}

std::string decodeIdentifier(const json::Value& value, const json::Path& path) {
  return json::Object(value, path).string("identifier");
}

}  // namespace tidy_json

json::Value toJson(const TidyOptions& options) { return json::encode(options); }

json::Value toJson(const TidyMove& move, json::DateStyle dates) {
  return json::encode(move, dates);
}

json::Value toJson(const TidyLanding& landing) { return json::encode(landing); }

json::Value toJson(const TidyPlan& plan, json::DateStyle dates) {
  return json::encode(plan, dates);
}

TidyMode tidyModeFromJson(const json::Value& value, const json::Path& path) {
  return tidyModeNames.decode(value, path, json::DateStyle::iso8601);
}

TidyOptions tidyOptionsFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<TidyOptions>(value, path);
}

TidyMove tidyMoveFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  return json::decode<TidyMove>(value, path, dates);
}

TidyLanding tidyLandingFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<TidyLanding>(value, path);
}

// The codec has no field for sourceId, scannedDates or targetVolume, so a plan that had them set
// does not compare equal to itself after a round trip.
TidyPlan tidyPlanFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  return json::decode<TidyPlan>(value, path, dates);
}

}  // namespace vessik
