#include "engine/backup/records/plan_report.hpp"

#include <charconv>

namespace vessik {

namespace {

using json::DateStyle;
using json::Object;
using json::Path;
using json::Value;

// A text-keyed map of integers: {"2024-05-03": 12}.
std::map<std::string, int> countsFromJson(const Object& o, std::string_view key) {
  const Value& value = o.required(key);
  Object map(value, o.pathTo(key));
  std::map<std::string, int> out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    out[it.key()] = json::asInt(it.value(), map.pathTo(it.key()));
  }
  return out;
}

// A copy number written as decimal text: an optional sign and digits, nothing else.
std::optional<int> copyNumber(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  int n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::map<int, std::int64_t> neededBytesFromJson(const Object& o) {
  const Value& value = o.required("neededBytes");
  Object map(value, o.pathTo("neededBytes"));
  std::map<int, std::int64_t> out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    auto copy = copyNumber(it.key());
    if (!copy) {
      throw json::DecodeError(json::DecodeError::Kind::typeMismatch, map.pathTo(it.key()),
                              "Expected Int key but found String key instead.");
    }
    out[*copy] = json::asInt64(it.value(), map.pathTo(it.key()));
  }
  return out;
}

}  // namespace

Value toJson(const PlanExample& example) {
  Value out = Value::object();
  out["original"] = example.original;
  out["becomes"] = example.becomes;
  out["dateSource"] = toJson(example.dateSource);
  return out;
}

Value toJson(const FolderLanding& landing) {
  Value out = Value::object();
  out["folder"] = landing.folder;
  out["count"] = landing.count;
  out["names"] = landing.names;
  return out;
}

Value toJson(const DateConflict& conflict, DateStyle style) {
  Value out = Value::object();
  out["files"] = conflict.files;
  out["fallbackFolders"] = conflict.fallbackFolders;
  out["batchFolder"] = conflict.batchFolder;
  out["batchDate"] = json::dateValue(conflict.batchDate, style);
  return out;
}

Value toJson(const PlanReport& r, DateStyle style) {
  Value out = Value::object();
  out["media"] = r.media;
  out["bytes"] = r.bytes;
  out["wouldCopy"] = r.wouldCopy;
  out["alreadySafe"] = r.alreadySafe;
  out["helpersSkipped"] = r.helpersSkipped;
  out["junkSkipped"] = r.junkSkipped;
  out["examples"] = json::arrayOf(r.examples, [](const PlanExample& e) { return toJson(e); });
  out["folders"] = Value::object();
  for (const auto& [folder, count] : r.folders) out["folders"][folder] = count;
  out["dateFallbacks"] = r.dateFallbacks;
  out["neededBytes"] = Value::object();
  for (const auto& [copy, bytes] : r.neededBytes) out["neededBytes"][std::to_string(copy)] = bytes;
  out["waitingCopies"] = r.waitingCopies;
  out["sameDiskGroups"] = r.sameDiskGroups;
  out["clipGaps"] = json::arrayOf(r.clipGaps, [](const ClipGap& g) { return toJson(g); });
  if (r.dateConflict) out["dateConflict"] = toJson(*r.dateConflict, style);
  if (r.clockConflict) out["clockConflict"] = toJson(*r.clockConflict, style);
  out["landing"] = json::arrayOf(r.landing, [](const FolderLanding& l) { return toJson(l); });
  if (r.firstDate) out["firstDate"] = json::dateValue(*r.firstDate, style);
  if (r.lastDate) out["lastDate"] = json::dateValue(*r.lastDate, style);
  out["places"] = Value::object();
  for (const auto& [place, count] : r.places) out["places"][place] = count;
  if (!r.invalidNames.empty()) out["invalidNames"] = r.invalidNames;
  return out;
}

PlanExample planExampleFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  PlanExample out;
  out.original = o.string("original");
  out.becomes = o.string("becomes");
  out.dateSource = dateSourceFromJson(o.required("dateSource"), o.pathTo("dateSource"));
  return out;
}

FolderLanding folderLandingFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  FolderLanding out;
  out.folder = o.string("folder");
  out.count = o.integer("count");
  out.names = o.strings("names");
  return out;
}

DateConflict dateConflictFromJson(const Value& value, DateStyle style, const Path& path) {
  Object o(value, path);
  DateConflict out;
  out.files = o.strings("files");
  out.fallbackFolders = o.strings("fallbackFolders");
  out.batchFolder = o.string("batchFolder");
  out.batchDate = o.date("batchDate", style);
  return out;
}

PlanReport planReportFromJson(const Value& value, DateStyle style, const Path& path) {
  Object o(value, path);
  PlanReport r;
  r.media = o.integer("media");
  r.bytes = o.int64("bytes");
  r.wouldCopy = o.integer("wouldCopy");
  r.alreadySafe = o.integer("alreadySafe");
  r.helpersSkipped = o.integer("helpersSkipped");
  r.junkSkipped = o.strings("junkSkipped");
  r.examples = o.array<PlanExample>("examples", planExampleFromJson);
  r.folders = countsFromJson(o, "folders");
  r.dateFallbacks = o.strings("dateFallbacks");
  r.neededBytes = neededBytesFromJson(o);
  r.waitingCopies = o.integers("waitingCopies");
  r.sameDiskGroups = o.array<std::vector<int>>("sameDiskGroups", [](const Value& v, const Path& p) {
    return json::asArray<int>(v, p, json::asInt);
  });
  r.clipGaps = o.array<ClipGap>("clipGaps", clipGapFromJson);
  if (const Value* v = o.optional("dateConflict")) {
    r.dateConflict = dateConflictFromJson(*v, style, o.pathTo("dateConflict"));
  }
  if (const Value* v = o.optional("clockConflict")) {
    r.clockConflict = clockConflictFromJson(*v, style, o.pathTo("clockConflict"));
  }
  r.landing = o.array<FolderLanding>("landing", folderLandingFromJson);
  r.firstDate = o.optDate("firstDate", style);
  r.lastDate = o.optDate("lastDate", style);
  r.places = countsFromJson(o, "places");
  if (o.has("invalidNames")) r.invalidNames = o.strings("invalidNames");
  return r;
}

}  // namespace vessik
