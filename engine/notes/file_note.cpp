/*
 * Turns a FileNote and its labels into JSON and back, and names the two kinds of note. The field
 * tables (codecs) drive both directions, so each key is spelled once for writing and reading.
 * toJson and the FromJson functions only hand over to them, while the two forms refuse numbers and
 * dates that JSON or ISO 8601 text could not hold.
 */
#include "engine/notes/file_note.hpp"

#include <cmath>

#include "engine/core/json_fields.hpp"

namespace vessik {

namespace {

// Years 0000 to 9999: the span an ISO 8601 date-time of four year digits can hold.
constexpr double earliestDate = -62167219200.0;
// 9999-12-31T23:59:59Z, the last whole second; half a second later is already refused.
constexpr double latestDate = 253402300799.0;

/// A double that must be finite: JSON has no spelling for the others.
struct FiniteNumberForm {
  using type = double;
  json::Value encode(double v, json::DateStyle) const {
    if (!std::isfinite(v)) throw json::JsonError("Unable to encode a number that is not finite.");
    return v;
  }
  double decode(const json::Value& v, const json::Path& path, json::DateStyle) const {
    return json::asNumber(v, path);
  }
};

/// An ISO 8601 date that four year digits can hold.
struct CatalogDateForm {
  using type = Date;
  // Ignores the style passed in, as decode does, so catalog dates stay ISO 8601 text whatever the
  // caller asks for.
  json::Value encode(Date v, json::DateStyle) const {
    const double s = v.secondsSince1970;
    // NaN compares false with both bounds, so the range tests alone would let it through.
    if (!std::isfinite(s) || s < earliestDate || s > latestDate) {
      throw json::JsonError("Unable to encode a date outside the years 0000 to 9999.");
    }
    return json::dateValue(v, json::DateStyle::iso8601);
  }
  Date decode(const json::Value& v, const json::Path& path, json::DateStyle) const {
    return json::asDate(v, path, json::DateStyle::iso8601);
  }
};

// "2024/May/a.jpg" gives "a.jpg"; a path without a slash comes back whole.
std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// In the order of the enumerators; the words must stay the same as those in kindName and
// kindFromName.
inline constexpr auto fileNoteKindNames = json::names<FileNote::Kind>("Kind", {"photo", "clip"});

// Stands before the FileNote codec, whose labels field needs it: a specialisation must be declared
// before its first use.
template <>
inline constexpr auto json::codec<FileNote::Label> =
    json::record(json::field("name", &FileNote::Label::name),
                 json::field("score", &FileNote::Label::score, FiniteNumberForm{}));

// The strings are the keys of stored notes, so renaming one makes earlier catalog lines unreadable
// or loses their value.
template <>
inline constexpr auto json::codec<FileNote> = json::record(
    json::field("path", &FileNote::path), json::field("name", &FileNote::name),
    json::field("kind", &FileNote::kind, fileNoteKindNames), json::field("size", &FileNote::size),
    json::field("modified", &FileNote::modified, CatalogDateForm{}),
    json::field("taken", &FileNote::taken, CatalogDateForm{}),
    json::field("camera", &FileNote::camera), json::field("width", &FileNote::width),
    json::field("height", &FileNote::height),
    json::field("seconds", &FileNote::seconds, FiniteNumberForm{}),
    json::field("audio", &FileNote::audio), json::field("place", &FileNote::place),
    json::field("labels", &FileNote::labels), json::field("text", &FileNote::text),
    json::field("faces", &FileNote::faces),
    json::field("faceArea", &FileNote::faceArea, FiniteNumberForm{}),
    json::field("faceFrames", &FileNote::faceFrames, FiniteNumberForm{}),
    json::field("flags", &FileNote::flags), json::field("looked", &FileNote::looked));

FileNote::FileNote(std::string path_, Kind kind_, std::int64_t size_, Date modified_)
    : path(std::move(path_)), kind(kind_), size(size_), modified(modified_) {
  // Reads the member path, because path_ has already been moved from.
  name = lastComponent(path);
}

std::string_view kindName(FileNote::Kind kind) {
  return kind == FileNote::Kind::clip ? "clip" : "photo";
}

// Matches exactly, case included: "Photo" gives nothing.
std::optional<FileNote::Kind> kindFromName(std::string_view name) {
  if (name == "photo") return FileNote::Kind::photo;
  if (name == "clip") return FileNote::Kind::clip;
  return std::nullopt;
}

json::Value toJson(const FileNote::Label& label) {
  return json::encode(label, json::DateStyle::iso8601);
}

FileNote::Label fileNoteLabelFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<FileNote::Label>(value, path, json::DateStyle::iso8601);
}

json::Value toJson(const FileNote& note) { return json::encode(note, json::DateStyle::iso8601); }

FileNote fileNoteFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<FileNote>(value, path, json::DateStyle::iso8601);
}

}  // namespace vessik
