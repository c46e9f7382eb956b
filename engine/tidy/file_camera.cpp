/*
 * Settles a file's camera by returning at the first source that answers, so later guesses never
 * override embedded data. fileCamera works on one file at a time and needs only its make and path.
 * shareSiblingCameras needs the whole list, so it runs once every file has had its own answer, and
 * it may replace guesses made from names or folders.
 */
#include "engine/tidy/file_camera.hpp"

#include <unordered_map>
#include <utility>

#include "engine/backup/camera/camera_names.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/core/text.hpp"

namespace vessik::Tidy {

namespace {

// Keeps the address of preset, so the argument must outlive the result, as catalog entries do.
FileCamera fromPreset(const CameraPreset& preset) { return FileCamera{preset.make, &preset}; }

}  // namespace

FileCamera fileCamera(const std::optional<CameraMake>& make, std::string_view rel) {
  if (make) {
    if (auto preset = CameraNames::preset(make->make, make->model)) {
      // The result holds a pointer, so the entry is looked up in the catalog by id. An unknown id
      // leaves the preset null beside a valid display name.
      const CameraPreset* catalog = CameraPreset::withId(preset->id);
      return FileCamera{CameraNames::displayName(make->make, make->model, *preset), catalog};
    }
  }
  // Upper case lets "gx010001.mp4" match the prefix "GX".
  std::string name = uppercased(lastPathComponent(rel));
  std::string ext = asciiLower(fileExtension(name));
  if (ext == "insv" || ext == "insp") return fromPreset(CameraPreset::insta360());

  struct NameRule {
    std::string_view prefix;
    const CameraPreset& (*preset)();
    bool iphoneOnly;
  };
  static const NameRule rules[] = {
      {"GX", &CameraPreset::gopro, false},   {"GH", &CameraPreset::gopro, false},
      {"GOPR", &CameraPreset::gopro, false}, {"GPBK", &CameraPreset::gopro, false},
      {"GPFR", &CameraPreset::gopro, false}, {"DJI_", &CameraPreset::dji, false},
      {"IMG_", &CameraPreset::iphone, true},
  };
  for (const auto& rule : rules) {
    if (!startsWith(name, rule.prefix)) continue;
    // IMG_0012.MOV counts as an iPhone file, while IMG_0012.JPG falls through to the folder check.
    if (rule.iphoneOnly && ext != "heic" && ext != "mov") continue;
    return fromPreset(rule.preset());
  }

  std::string_view folder;
  if (auto slash = rel.rfind('/'); slash != std::string_view::npos) {
    folder = lastPathComponent(rel.substr(0, slash));
  }
  if (auto preset = CameraNames::presetForDcimFolder(folder)) {
    if (const CameraPreset* catalog = CameraPreset::withId(preset->id)) return fromPreset(*catalog);
  }
  return FileCamera{};
}

void shareSiblingCameras(std::vector<TidyFile>& files,
                         const std::set<std::string, std::less<>>& metadataRels) {
  using Camera = std::pair<std::optional<std::string>, std::optional<std::string>>;
  std::unordered_map<std::string, Camera> byKey;
  for (const auto& file : files) {
    if (!file.camera || !metadataRels.count(file.rel)) continue;
    // try_emplace keeps the first camera when siblings disagree.
    byKey.try_emplace(file.siblingKey(), Camera{file.camera, file.presetID});
  }
  if (byKey.empty()) return;
  for (auto& file : files) {
    // A file with embedded data keeps its own result, even when that is no camera.
    if (metadataRels.count(file.rel)) continue;
    auto it = byKey.find(file.siblingKey());
    if (it == byKey.end()) continue;
    file.camera = it->second.first;
    file.presetID = it->second.second;
  }
}

}  // namespace vessik::Tidy
