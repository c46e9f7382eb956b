#pragma once
// The plain description of one photo or clip on a drive or in a folder, as the catalog keeps it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik {

struct FileNote {
  enum class Kind { photo, clip };

  /// One image label: the classifier's identifier and its confidence from 0 to 1.
  struct Label {
    std::string name;
    double score = 0;

    bool operator==(const Label&) const = default;
  };

  std::string path;  // relative to the described root, "/" between components
  std::string name;  // last component of path
  Kind kind = Kind::photo;
  std::int64_t size = 0;              // bytes; 0 when unreadable
  Date modified;                      // 1970-01-01T00:00:00Z when unreadable
  std::optional<Date> taken;          // capture date
  std::optional<std::string> camera;  // display name of the camera
  std::optional<int> width;           // pixels
  std::optional<int> height;          // pixels
  std::optional<double> seconds;      // clip duration
  std::optional<bool> audio;          // the clip carries sound
  std::optional<std::string> place;   // place text
  std::vector<Label> labels;          // at most 8, best first
  std::vector<std::string> text;      // at most 6 pieces of text read in the picture
  int faces = 0;                      // most faces in one image looked at
  std::optional<double> faceArea;     // median share of the largest face, over images with one
  std::optional<double> faceFrames;   // share of looked-at images that show a face
  std::vector<std::string> flags;     // plain phrases, in the order added
  std::optional<int> looked;          // version of the look that made the note

  FileNote() = default;
  /// A starting note: name from path, every optional absent, lists empty, no faces, not looked.
  FileNote(std::string path, Kind kind, std::int64_t size, Date modified);

  /// The date the note is filed and ordered under: taken, else modified.
  Date date() const { return taken ? *taken : modified; }

  bool operator==(const FileNote&) const = default;
};

/// "photo" or "clip".
std::string_view kindName(FileNote::Kind kind);
std::optional<FileNote::Kind> kindFromName(std::string_view name);

/// The note as one JSON object: keys are the field names, absent optionals left out, dates ISO
/// 8601 in whole seconds. Throws json::JsonError for a number or date that is not finite (such a
/// note cannot be stored).
json::Value toJson(const FileNote& note);
/// Strict: path, name, kind, size, modified, labels, text, faces and flags are required; throws
/// json::DecodeError. Dates must be ISO 8601 text.
FileNote fileNoteFromJson(const json::Value& value, const json::Path& path = {});

json::Value toJson(const FileNote::Label& label);
FileNote::Label fileNoteLabelFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
