#pragma once
// One backup copy of a run: its number, the name the user sees and the folder it fills.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/json_fields.hpp"

namespace vessik {

struct Destination {
  int copy = 0;               // 1 for the first copy; events and checks name copies by it
  std::string label;          // shown to the user
  std::filesystem::path url;  // the folder that receives the dated folders
  /// The UUID of the volume the copy was saved on, when known: the folder then counts as the copy
  /// only while it lies on that volume, not on whatever holds the path when the volume is away.
  std::optional<std::string> volume = {};

  bool operator==(const Destination&) const = default;
};

/// {"copy", "label", "url", "volume"}; url as its file URL text ("file:///media/me/Backup"), volume
/// only when known.
template <>
inline constexpr auto json::codec<Destination> =
    json::record(json::field("copy", &Destination::copy), json::field("label", &Destination::label),
                 json::field("url", &Destination::url, json::fileURL),
                 json::field("volume", &Destination::volume));

json::Value toJson(const Destination& destination);
/// copy, label and url required; "url" also reads a plain absolute path. Throws json::DecodeError.
Destination destinationFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
