#pragma once
// One backup copy of a run: its number, the name the user sees and the folder it fills.

#include <filesystem>
#include <string>

#include "engine/core/json_fields.hpp"

namespace vessik {

struct Destination {
  int copy = 0;               // 1 for the first copy; events and checks name copies by it
  std::string label;          // shown to the user
  std::filesystem::path url;  // the folder that receives the dated folders

  bool operator==(const Destination&) const = default;
};

/// {"copy", "label", "url"}; url as its file URL text ("file:///media/me/Backup").
template <>
inline constexpr auto json::codec<Destination> =
    json::record(json::field("copy", &Destination::copy), json::field("label", &Destination::label),
                 json::field("url", &Destination::url, json::fileURL));

json::Value toJson(const Destination& destination);
/// All three keys required; "url" also reads a plain absolute path. Throws json::DecodeError.
Destination destinationFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
