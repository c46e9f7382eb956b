#pragma once
// Where an item's filing date came from.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json_fields.hpp"

namespace vessik {

enum class DateSource {
  embedded,      // from inside the file, or from the source itself (a phone)
  fileModified,  // no capture date was found: the file's modification date
};

template <>
inline constexpr auto json::codec<DateSource> =
    json::names<DateSource>("DateSource", {"embedded", "fileModified"});

/// The case name: "embedded" or "fileModified".
inline const char* toString(DateSource source) { return json::codec<DateSource>.name(source); }

/// nullopt for any other text.
inline std::optional<DateSource> dateSourceFromString(std::string_view text) {
  return json::codec<DateSource>.find(text);
}

inline json::Value toJson(DateSource source) { return json::encode(source); }

/// Throws json::DecodeError: typeMismatch for a non-string, dataCorrupted for an unknown case.
inline DateSource dateSourceFromJson(const json::Value& value, const json::Path& path = {}) {
  return json::decode<DateSource>(value, path);
}

}  // namespace vessik
