/*
 * Builds the identity texts and the display name of a card's cameras, trying the serial before the
 * model wherever a key is made.
 */
#include "engine/devices/card_camera.hpp"

#include "engine/backup/camera/camera_names.hpp"

namespace vessik {

std::string FolderCamera::id() const {
  std::string out = preset.id + ":";
  if (serial) return out + *serial;
  if (model) return out + *model;
  // Folders "DCIM/A" and "DCIM/B" give "<preset id>:DCIM/A,DCIM/B".
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) out += ',';
    out += folders[i];
  }
  return out;
}

std::optional<std::string> CardCamera::bodyKey() const {
  // An empty serial would give different bodies of one preset the same key.
  if (!serial || serial->empty()) return std::nullopt;
  return preset.id + ":" + *serial;
}

std::string CardCamera::cameraKey() const {
  std::string key = preset.id + ":";
  if (serial) return key + *serial;
  if (model) return key + *model;
  return key;
}

std::string CardCamera::displayName() const {
  if (model && !model->empty()) return CameraNames::displayName(make, model, preset);
  if (preset.id == CameraPreset::other().id) return "Camera";
  return preset.make;
}

}  // namespace vessik
