/*
 * Translates the run history to and from JSON, one writer and one reader per record type, with the
 * history's pair calling the others for its lists. Each pair must agree on keys, on which fields
 * are optional and on the date style, or saved data will not read back. Readers pass a path down
 * so that a fault names its place in the document. Nothing here catches a decode error, so one bad
 * record ends the whole reading and no partial history is returned. It also trims summaries for
 * keeping and words the copies line.
 */
#include "Vessik/foundation/run_history.hpp"

namespace vessik::app {

namespace {

constexpr auto iso = json::DateStyle::iso8601;

// The mode is required and has no fallback: an unknown word throws with the path of the field,
// rather than quietly choosing how a camera's runs start.
RunMode decodeMode(const json::Object& object) {
  std::string text = object.string("mode");
  auto mode = runModeNamed(text);
  if (!mode)
    json::throwCorrupted(object.pathTo("mode"),
                         "Cannot initialize RunMode from invalid String value " + text);
  return *mode;
}

// Leaves the key out instead of writing null, so an empty optional reads back as empty.
template <class T>
void putOptional(json::Value& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

// Every value other than autopilot is written as "askFirst", so a new mode needs its own word here
// and in runModeNamed, or it would come back as askFirst.
std::string_view rawValue(RunMode mode) {
  return mode == RunMode::autopilot ? "autopilot" : "askFirst";
}

std::optional<RunMode> runModeNamed(std::string_view text) {
  if (text == "askFirst") return RunMode::askFirst;
  if (text == "autopilot") return RunMode::autopilot;
  return std::nullopt;
}

// With three copies and two verified this gives "2 of 3 copies". Without a verified count, v
// equals n and the line counts the copies alone, so an empty list gives "0 copies".
std::string RunRecord::copiesLine() const {
  int n = static_cast<int>(copies.size());
  int v = verifiedCopies.value_or(n);
  if (v < n) return std::to_string(v) + " of " + std::to_string(n) + " copies";
  if (v == 1) return "1 copy";
  return std::to_string(v) + " copies";
}

json::Value toJson(const SavedCopy& copy) {
  json::Value out = json::Value::object();
  out["label"] = copy.label;
  putOptional(out, "volumeUUID", copy.volumeUUID);
  putOptional(out, "volumeName", copy.volumeName);
  out["path"] = copy.path;
  return out;
}

json::Value toJson(const CameraRecord& record) {
  json::Value out = json::Value::object();
  out["key"] = record.key;
  out["presetID"] = record.presetID;
  out["name"] = record.name;
  out["prefix"] = record.prefix;
  out["folderPattern"] = record.folderPattern;
  out["mode"] = std::string(rawValue(record.mode));
  out["runs"] = record.runs;
  return out;
}

json::Value toJson(const GearRecord& record) {
  json::Value out = json::Value::object();
  out["volumeUUID"] = record.volumeUUID;
  out["name"] = record.name;
  out["prefix"] = record.prefix;
  out["folderPattern"] = record.folderPattern;
  out["mode"] = std::string(rawValue(record.mode));
  putOptional(out, "bodyKey", record.bodyKey);
  out["presetID"] = record.presetID;
  putOptional(out, "modelKey", record.modelKey);
  if (record.lastSeen) out["lastSeen"] = json::dateValue(*record.lastSeen, iso);
  return out;
}

// Works on its own copy of the summary, so the caller's lists stay whole. Failed files are dropped
// only for a NotSafe verdict; under any other verdict they are kept.
RunSummary keptSummary(RunSummary summary) {
  summary.junkSkipped.clear();
  summary.dateFallbacks.clear();
  summary.clipGaps.clear();
  if (std::holds_alternative<RunVerdict::NotSafe>(summary.verdict.value)) summary.failed.clear();
  return summary;
}

json::Value toJson(const CardRun& kept) {
  json::Value out = json::Value::object();
  out["card"] = kept.card;
  putOptional(out, "cardVolume", kept.cardVolume);
  // The qualified name reaches the overloads in the outer namespace, which the toJson functions
  // declared in this one hide from ordinary lookup.
  out["summary"] = vessik::toJson(kept.summary);
  out["copies"] = json::arrayOf(kept.copies, [](const auto& c) { return vessik::toJson(c); });
  return out;
}

CardRun cardRunFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  CardRun kept;
  kept.card = o.string("card");
  kept.cardVolume = o.optString("cardVolume");
  kept.summary = runSummaryFromJson(o.required("summary"), o.pathTo("summary"));
  kept.copies = o.array<Destination>("copies", destinationFromJson);
  return kept;
}

json::Value toJson(const RunRecord& record) {
  json::Value out = json::Value::object();
  out["jobId"] = record.jobId;
  out["date"] = json::dateValue(record.date, iso);
  out["camera"] = record.camera;
  out["media"] = record.media;
  out["copied"] = record.copied;
  out["alreadyPresent"] = record.alreadyPresent;
  out["bytes"] = record.bytes;
  out["verdict"] = vessik::toJson(record.verdict);
  out["copies"] = record.copies;
  putOptional(out, "cameraID", record.cameraID);
  putOptional(out, "verifiedCopies", record.verifiedCopies);
  putOptional(out, "bytesCopied", record.bytesCopied);
  if (record.cardRun) out["cardRun"] = toJson(*record.cardRun);
  return out;
}

// Every top-level key is written even when its list or map is empty, except secondCopyNudgeAt,
// which is left out when unset. A new field needs a line here and in runHistoryFromJson, or it is
// lost at the next save and load.
json::Value toJson(const RunHistory& history) {
  json::Value out = json::Value::object();
  out["copies"] = json::arrayOf(history.copies, [](const auto& c) { return toJson(c); });
  out["cameras"] = json::arrayOf(history.cameras, [](const auto& c) { return toJson(c); });
  out["runs"] = json::arrayOf(history.runs, [](const auto& r) { return toJson(r); });
  out["gear"] = json::arrayOf(history.gear, [](const auto& g) { return toJson(g); });
  // Starts as an object, so a history without declines still writes the key with an object under
  // it.
  json::Value declines = json::Value::object();
  for (const auto& [key, count] : history.autopilotDeclines) declines[key] = count;
  out["autopilotDeclines"] = std::move(declines);
  out["declinedDrives"] = history.declinedDrives;
  putOptional(out, "secondCopyNudgeAt", history.secondCopyNudgeAt);
  out["secondCopyNudgeOff"] = history.secondCopyNudgeOff;
  out["wantsSecondCopy"] = history.wantsSecondCopy;
  out["vessikShareOffered"] = history.vessikShareOffered;
  json::Value places = json::Value::object();
  for (const auto& [key, name] : history.placeNames) places[key] = name;
  out["placeNames"] = std::move(places);
  return out;
}

SavedCopy savedCopyFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  // The values fill SavedCopy by position. Label and path are both strings, so swapping those
  // members in the struct would still compile and exchange them in the data.
  return {o.string("label"), o.optString("volumeUUID"), o.optString("volumeName"),
          o.string("path")};
}

CameraRecord cameraRecordFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  CameraRecord r;
  r.key = o.string("key");
  r.presetID = o.string("presetID");
  r.name = o.string("name");
  r.prefix = o.string("prefix");
  r.folderPattern = o.string("folderPattern");
  r.mode = decodeMode(o);
  r.runs = o.integer("runs");
  return r;
}

GearRecord gearRecordFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  // Only bodyKey, modelKey and lastSeen may be absent. planMatch relies on the difference: a
  // record without a body key can stand for its model, and one without lastSeen ranks as the
  // oldest.
  GearRecord r;
  r.volumeUUID = o.string("volumeUUID");
  r.name = o.string("name");
  r.prefix = o.string("prefix");
  r.folderPattern = o.string("folderPattern");
  r.mode = decodeMode(o);
  r.bodyKey = o.optString("bodyKey");
  r.presetID = o.string("presetID");
  r.modelKey = o.optString("modelKey");
  r.lastSeen = o.optDate("lastSeen", iso);
  return r;
}

RunRecord runRecordFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  RunRecord r;
  r.jobId = o.string("jobId");
  r.date = o.date("date", iso);
  r.camera = o.string("camera");
  r.media = o.integer("media");
  r.copied = o.integer("copied");
  r.alreadyPresent = o.integer("alreadyPresent");
  r.bytes = o.int64("bytes");
  r.verdict = runVerdictFromJson(o.required("verdict"), o.pathTo("verdict"));
  r.copies = o.strings("copies");
  // The optional fields stay empty when absent rather than becoming zero: copiesLine reads a
  // missing verified count as all copies, while a zero would give "0 of 2 copies".
  r.cameraID = o.optString("cameraID");
  r.verifiedCopies = o.optInteger("verifiedCopies");
  r.bytesCopied = o.optInt64("bytesCopied");
  // A run without a card has no such key. When the key is there, its content must decode in full,
  // or the error ends the reading of the record.
  if (o.has("cardRun")) r.cardRun = cardRunFromJson(o.required("cardRun"), o.pathTo("cardRun"));
  return r;
}

// Each key is checked separately, so a history lacking some of them loads with empty lists and
// false flags in their place.
RunHistory runHistoryFromJson(const json::Value& value) {
  json::Object o(value);
  RunHistory h;
  if (o.has("copies")) h.copies = o.array<SavedCopy>("copies", savedCopyFromJson);
  if (o.has("cameras")) h.cameras = o.array<CameraRecord>("cameras", cameraRecordFromJson);
  if (o.has("runs")) h.runs = o.array<RunRecord>("runs", runRecordFromJson);
  if (o.has("gear")) h.gear = o.array<GearRecord>("gear", gearRecordFromJson);
  if (o.has("autopilotDeclines")) {
    // This object serves only to build paths: a count of the wrong type is reported under its own
    // key inside autopilotDeclines. The entries themselves come from the raw value below.
    json::Object declines = o.object("autopilotDeclines");
    for (const auto& [key, count] : o.required("autopilotDeclines").items())
      h.autopilotDeclines[key] = json::asInt(count, declines.pathTo(key));
  }
  if (o.has("declinedDrives")) h.declinedDrives = o.strings("declinedDrives");
  // Stays empty when absent, unlike the flags after it, so "never set" remains distinct from zero.
  h.secondCopyNudgeAt = o.optInteger("secondCopyNudgeAt");
  h.secondCopyNudgeOff = o.optBoolean("secondCopyNudgeOff").value_or(false);
  h.wantsSecondCopy = o.optBoolean("wantsSecondCopy").value_or(false);
  h.vessikShareOffered = o.optBoolean("vessikShareOffered").value_or(false);
  // Read like the declines, with the key of each place in the error path, but the values must be
  // strings.
  if (o.has("placeNames")) {
    json::Object places = o.object("placeNames");
    for (const auto& [key, name] : o.required("placeNames").items())
      h.placeNames[key] = json::asString(name, places.pathTo(key));
  }
  return h;
}

}  // namespace vessik::app
