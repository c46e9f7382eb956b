#include "engine/notes/file_note.hpp"

#include <cmath>

namespace vessik {

namespace {

// Years 0000 to 9999: the span an ISO 8601 date-time of four year digits can hold.
constexpr double earliestDate = -62167219200.0;
constexpr double latestDate = 253402300799.0;

json::Value dateText(Date date, const char* field) {
  const double s = date.secondsSince1970;
  if (!std::isfinite(s) || s < earliestDate || s > latestDate) {
    throw json::JsonError(std::string("Unable to encode the date of \"") + field +
                          "\" as ISO 8601 text.");
  }
  return json::dateValue(date, json::DateStyle::iso8601);
}

json::Value finite(double value, const char* field) {
  if (!std::isfinite(value)) {
    throw json::JsonError(std::string("Unable to encode the number of \"") + field +
                          "\" directly in JSON.");
  }
  return value;
}

std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileNote::FileNote(std::string path_, Kind kind_, std::int64_t size_, Date modified_)
    : path(std::move(path_)), kind(kind_), size(size_), modified(modified_) {
  name = lastComponent(path);
}

std::string_view kindName(FileNote::Kind kind) {
  return kind == FileNote::Kind::clip ? "clip" : "photo";
}

std::optional<FileNote::Kind> kindFromName(std::string_view name) {
  if (name == "photo") return FileNote::Kind::photo;
  if (name == "clip") return FileNote::Kind::clip;
  return std::nullopt;
}

json::Value toJson(const FileNote::Label& label) {
  json::Value out = json::Value::object();
  out["name"] = label.name;
  out["score"] = finite(label.score, "score");
  return out;
}

FileNote::Label fileNoteLabelFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return FileNote::Label{object.string("name"), object.number("score")};
}

json::Value toJson(const FileNote& note) {
  json::Value out = json::Value::object();
  out["path"] = note.path;
  out["name"] = note.name;
  out["kind"] = std::string(kindName(note.kind));
  out["size"] = note.size;
  out["modified"] = dateText(note.modified, "modified");
  if (note.taken) out["taken"] = dateText(*note.taken, "taken");
  if (note.camera) out["camera"] = *note.camera;
  if (note.width) out["width"] = *note.width;
  if (note.height) out["height"] = *note.height;
  if (note.seconds) out["seconds"] = finite(*note.seconds, "seconds");
  if (note.audio) out["audio"] = *note.audio;
  if (note.place) out["place"] = *note.place;
  out["labels"] = json::arrayOf(note.labels, [](const auto& l) { return toJson(l); });
  out["text"] = json::arrayOf(note.text, [](const std::string& t) { return json::Value(t); });
  out["faces"] = note.faces;
  if (note.faceArea) out["faceArea"] = finite(*note.faceArea, "faceArea");
  if (note.faceFrames) out["faceFrames"] = finite(*note.faceFrames, "faceFrames");
  out["flags"] = json::arrayOf(note.flags, [](const std::string& f) { return json::Value(f); });
  if (note.looked) out["looked"] = *note.looked;
  return out;
}

FileNote fileNoteFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  FileNote note;
  note.path = object.string("path");
  note.name = object.string("name");
  const std::string kind = object.string("kind");
  auto parsedKind = kindFromName(kind);
  if (!parsedKind) {
    json::throwCorrupted(object.pathTo("kind"),
                         "Cannot initialize Kind from invalid String value " + kind);
  }
  note.kind = *parsedKind;
  note.size = object.int64("size");
  note.modified = object.date("modified", json::DateStyle::iso8601);
  note.taken = object.optDate("taken", json::DateStyle::iso8601);
  note.camera = object.optString("camera");
  note.width = object.optInteger("width");
  note.height = object.optInteger("height");
  note.seconds = object.optNumber("seconds");
  note.audio = object.optBoolean("audio");
  note.place = object.optString("place");
  note.labels = object.array<FileNote::Label>("labels", fileNoteLabelFromJson);
  note.text = object.strings("text");
  note.faces = object.integer("faces");
  note.faceArea = object.optNumber("faceArea");
  note.faceFrames = object.optNumber("faceFrames");
  note.flags = object.strings("flags");
  note.looked = object.optInteger("looked");
  return note;
}

}  // namespace vessik
