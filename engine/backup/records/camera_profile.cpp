#include "engine/backup/records/camera_profile.hpp"

namespace vessik {

CameraProfile::CameraProfile(std::string name_, std::optional<std::string> prefix_,
                             std::string folderPattern_, std::string tag_, CameraPreset preset_)
    : name(std::move(name_)),
      prefix(prefix_ ? std::move(*prefix_) : preset_.prefix),
      folderPattern(std::move(folderPattern_)),
      tag(std::move(tag_)),
      preset(std::move(preset_)) {}

json::Value toJson(const CameraProfile& profile) {
  json::Value out = json::Value::object();
  out["name"] = profile.name;
  out["prefix"] = profile.prefix;
  out["folderPattern"] = profile.folderPattern;
  out["tag"] = profile.tag;
  out["preset"] = toJson(profile.preset);
  return out;
}

CameraProfile cameraProfileFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  CameraProfile profile;
  profile.name = object.string("name");
  profile.prefix = object.string("prefix");
  profile.folderPattern = object.string("folderPattern");
  profile.tag = object.string("tag");
  profile.preset = cameraPresetFromJson(object.required("preset"), object.pathTo("preset"));
  return profile;
}

}  // namespace vessik
