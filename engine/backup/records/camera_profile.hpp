#pragma once
// How one camera's files are named and filed.

#include <optional>
#include <string>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {

struct CameraProfile {
  std::string name;           // display name: the {camera} token of folder patterns
  std::string prefix;         // put before every copied file's name
  std::string folderPattern;  // e.g. "{yyyy}/{yyyy}-{mm}-{month}"
  std::string tag;            // the user's shoot tag: the {tag} token
  CameraPreset preset;        // which extensions are media and which are helpers

  CameraProfile() = default;
  /// An absent prefix becomes the preset's own prefix; an empty one stays empty.
  CameraProfile(std::string name, std::optional<std::string> prefix, std::string folderPattern,
                std::string tag, CameraPreset preset);

  bool operator==(const CameraProfile&) const = default;
};

/// {"name", "prefix", "folderPattern", "tag", "preset"}.
json::Value toJson(const CameraProfile& profile);
/// All five keys required. Throws json::DecodeError.
CameraProfile cameraProfileFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
