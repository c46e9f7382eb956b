#include "engine/tidy/tidy_plan_records.hpp"

#include <set>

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

std::string_view parentPath(std::string_view rel) {
  auto slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : rel.substr(0, slash);
}

}  // namespace Tidy

std::string TidyOptions::prefix(const TidyFile& file) const {
  if (keepNames) return {};
  if (file.camera) {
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
  std::map<std::string, std::size_t> index;
  std::vector<TidyLanding> out;
  for (const auto& move : moves) {
    std::string folder(Tidy::parentPath(move.to));
    auto [it, added] = index.try_emplace(folder, out.size());
    if (added) out.push_back(TidyLanding{folder, 0, {}});
    TidyLanding& landing = out[it->second];
    ++landing.count;
    if (static_cast<int>(landing.names.size()) < limit) {
      landing.names.emplace_back(lastPathComponent(move.to));
    }
  }
  sortPlain(out, [](const TidyLanding& l) -> const std::string& { return l.folder; });
  return out;
}

std::map<std::string, std::vector<std::string>> TidyPlan::folderOrigins() const {
  std::map<std::string, std::set<std::string>> origins;
  for (const auto& move : moves) {
    std::string_view source = Tidy::parentPath(move.from);
    if (source.empty()) continue;
    if (move.kind == TidyMove::Kind::undated && !move.date) continue;
    origins[std::string(Tidy::parentPath(move.to))].insert(std::string(source));
  }
  std::map<std::string, std::vector<std::string>> out;
  for (auto& [folder, sources] : origins) {
    if (sources.size() < 2) continue;
    std::vector<std::string> list(sources.begin(), sources.end());
    sortPlain(list, [](const std::string& s) -> const std::string& { return s; });
    out.emplace(folder, std::move(list));
  }
  return out;
}

const char* toString(TidyMode mode) { return mode == TidyMode::copy ? "copy" : "inPlace"; }

const char* toString(TidyOptions::Undated undated) {
  return undated == TidyOptions::Undated::folder ? "folder" : "fileDate";
}

const char* toString(TidyMove::Kind kind) {
  switch (kind) {
    case TidyMove::Kind::placed:
      return "placed";
    case TidyMove::Kind::numbered:
      return "numbered";
    case TidyMove::Kind::undated:
      return "undated";
  }
  return "";
}

namespace {

json::Value stringMap(const std::map<std::string, std::string>& map) {
  json::Value out = json::Value::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

std::map<std::string, std::string> stringMapFromJson(const json::Object& object,
                                                     std::string_view key) {
  const json::Value& value = object.required(key);
  json::Path path = object.pathTo(key);
  if (!value.is_object()) json::throwTypeMismatch(path, "Dictionary", value);
  std::map<std::string, std::string> out;
  for (const auto& [name, text] : value.items()) {
    json::Path p = path;
    p.push_back(name);
    out[name] = json::asString(text, p);
  }
  return out;
}

template <class E>
E enumFromJson(const json::Value& value, const json::Path& path, std::initializer_list<E> cases,
               const char* typeName) {
  std::string text = json::asString(value, path);
  for (E e : cases) {
    if (text == toString(e)) return e;
  }
  json::throwCorrupted(
      path, std::string("Cannot initialize ") + typeName + " from invalid String value " + text);
}

std::filesystem::path urlFromJson(const json::Object& object, std::string_view key) {
  auto url = pathFromFileURL(object.string(key));
  if (!url) json::throwCorrupted(object.pathTo(key), "Invalid URL string.");
  return *url;
}

}  // namespace

json::Value toJson(const TidyOptions& options) {
  json::Value out = json::Value::object();
  out["pattern"] = options.pattern;
  out["prefixes"] = stringMap(options.prefixes);
  out["keepNames"] = options.keepNames;
  out["undated"] = toString(options.undated);
  out["mode"] = toString(options.mode);
  out["timeZone"] = json::Value::object({{"identifier", options.timeZone}});
  out["monthLocale"] = json::Value::object({{"identifier", options.monthLocale}});
  out["placeNames"] = stringMap(options.placeNames);
  return out;
}

json::Value toJson(const TidyMove& move, json::DateStyle dates) {
  json::Value out = json::Value::object();
  out["from"] = move.from;
  out["to"] = move.to;
  out["size"] = move.size;
  out["kind"] = toString(move.kind);
  if (move.sha256) out["sha256"] = *move.sha256;
  if (move.date) out["date"] = json::dateValue(*move.date, dates);
  if (move.camera) out["camera"] = *move.camera;
  return out;
}

json::Value toJson(const TidyLanding& landing) {
  json::Value out = json::Value::object();
  out["folder"] = landing.folder;
  out["count"] = landing.count;
  out["names"] = landing.names;
  return out;
}

json::Value toJson(const TidyPlan& plan, json::DateStyle dates) {
  json::Value out = json::Value::object();
  out["source"] = fileURLString(plan.source);
  out["target"] = fileURLString(plan.target);
  out["mode"] = toString(plan.mode);
  out["moves"] = json::arrayOf(plan.moves, [&](const TidyMove& m) { return toJson(m, dates); });
  out["alreadyThere"] = plan.alreadyThere;
  out["skipped"] = json::arrayOf(plan.skipped, [](const TidySkip& s) { return toJson(s); });
  out["shortened"] = plan.shortened;
  out["newFolders"] = plan.newFolders;
  out["foldersBefore"] = plan.foldersBefore;
  out["foldersAfter"] = plan.foldersAfter;
  out["scope"] = plan.scope;
  return out;
}

TidyMode tidyModeFromJson(const json::Value& value, const json::Path& path) {
  return enumFromJson(value, path, {TidyMode::copy, TidyMode::inPlace}, "TidyMode");
}

TidyOptions tidyOptionsFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  TidyOptions options;
  options.pattern = object.string("pattern");
  options.prefixes = stringMapFromJson(object, "prefixes");
  options.keepNames = object.boolean("keepNames");
  options.undated =
      enumFromJson(object.required("undated"), object.pathTo("undated"),
                   {TidyOptions::Undated::folder, TidyOptions::Undated::fileDate}, "Undated");
  options.mode = tidyModeFromJson(object.required("mode"), object.pathTo("mode"));
  options.timeZone = object.object("timeZone").string("identifier");
  options.monthLocale = object.object("monthLocale").string("identifier");
  options.placeNames = stringMapFromJson(object, "placeNames");
  return options;
}

TidyMove tidyMoveFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  json::Object object(value, path);
  TidyMove move;
  move.from = object.string("from");
  move.to = object.string("to");
  move.size = object.int64("size");
  move.kind = enumFromJson(
      object.required("kind"), object.pathTo("kind"),
      {TidyMove::Kind::placed, TidyMove::Kind::numbered, TidyMove::Kind::undated}, "Kind");
  move.sha256 = object.optString("sha256");
  move.date = object.optDate("date", dates);
  move.camera = object.optString("camera");
  return move;
}

TidyLanding tidyLandingFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return TidyLanding{object.string("folder"), object.integer("count"), object.strings("names")};
}

TidyPlan tidyPlanFromJson(const json::Value& value, const json::Path& path, json::DateStyle dates) {
  json::Object object(value, path);
  TidyPlan plan;
  plan.source = urlFromJson(object, "source");
  plan.target = urlFromJson(object, "target");
  plan.mode = tidyModeFromJson(object.required("mode"), object.pathTo("mode"));
  plan.moves = object.array<TidyMove>("moves", [&](const json::Value& v, const json::Path& p) {
    return tidyMoveFromJson(v, p, dates);
  });
  plan.alreadyThere = object.strings("alreadyThere");
  plan.skipped = object.array<TidySkip>("skipped", tidySkipFromJson);
  plan.shortened = object.strings("shortened");
  plan.newFolders = object.strings("newFolders");
  plan.foldersBefore = object.integer("foldersBefore");
  plan.foldersAfter = object.integer("foldersAfter");
  plan.scope = object.string("scope");
  return plan;
}

}  // namespace vessik
