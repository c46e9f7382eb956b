/*
 * Builds a camera profile, taking a missing prefix from its preset, and converts profiles to and
 * from JSON through one field list that serves both directions.
 */
#include "engine/backup/records/camera_profile.hpp"

namespace vessik {

// Members are initialised in declaration order, so prefix reads preset_.prefix before preset_ is
// moved from; declaring preset ahead of prefix would break that.
CameraProfile::CameraProfile(std::string name_, std::optional<std::string> prefix_,
                             std::string folderPattern_, std::string tag_, CameraPreset preset_)
    : name(std::move(name_)),
      prefix(prefix_ ? std::move(*prefix_) : preset_.prefix),
      folderPattern(std::move(folderPattern_)),
      tag(std::move(tag_)),
      preset(std::move(preset_)) {}

template <>
inline constexpr auto json::codec<CameraProfile> = json::record(
    json::field("name", &CameraProfile::name), json::field("prefix", &CameraProfile::prefix),
    json::field("folderPattern", &CameraProfile::folderPattern),
    json::field("tag", &CameraProfile::tag), json::field("preset", &CameraProfile::preset));

json::Value toJson(const CameraProfile& profile) { return json::encode(profile); }

CameraProfile cameraProfileFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<CameraProfile>(value, path);
}

}  // namespace vessik
