#pragma once
// Where an item's filing date came from.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.hpp"

namespace vessik {

enum class DateSource {
  embedded,      // from inside the file, or from the source itself (a phone)
  fileModified,  // no capture date was found: the file's modification date
};

/// The case name: "embedded" or "fileModified".
inline const char* toString(DateSource source) {
  return source == DateSource::embedded ? "embedded" : "fileModified";
}

/// nullopt for any other text.
inline std::optional<DateSource> dateSourceFromString(std::string_view text) {
  if (text == "embedded") return DateSource::embedded;
  if (text == "fileModified") return DateSource::fileModified;
  return std::nullopt;
}

inline json::Value toJson(DateSource source) { return toString(source); }

/// Throws json::DecodeError: typeMismatch for a non-string, dataCorrupted for an unknown case.
inline DateSource dateSourceFromJson(const json::Value& value, const json::Path& path = {}) {
  std::string text = json::asString(value, path);
  if (auto source = dateSourceFromString(text)) return *source;
  json::throwCorrupted(path, "Cannot initialize DateSource from invalid String value " + text);
}

}  // namespace vessik
