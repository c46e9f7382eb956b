/*
 * Holds the fixed table of camera cards, taking the ids from the engine's presets so that a stored
 * id matches its preset.
 */
#include "Vessik/onboarding/camera_choices.hpp"

#include "engine/backup/camera/camera_preset.hpp"

namespace vessik::app {

// The list is built on the first call, and callers share that one vector by reference.
const std::vector<CameraChoice>& cameraChoices() {
  static const std::vector<CameraChoice> choices{
      {CameraPreset::gopro().id, "GoPro", "GPMP_ · skips .LRV .THM"},
      {CameraPreset::iphone().id, "iPhone", "IPH_ · keeps Live Photos paired"},
      {CameraPreset::sony().id, "Sony", "SONY_ · keeps XML sidecars"},
      {CameraPreset::dji().id, "DJI", "DJI_ · skips .LRF"},
      {CameraPreset::insta360().id, "Insta360", "INS_ · keeps .insv pairs"},
      {CameraPreset::canon().id, "Canon", "CAN_ · keeps RAW + JPEG together"},
      {CameraPreset::other().id, "Other card camera", "No prefix · original names"},
  };
  return choices;
}

}  // namespace vessik::app
