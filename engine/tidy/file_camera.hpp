#pragma once
// The camera of a file found by a tidy scan: from the make and model embedded in the file, else
// from the file's name, else from the camera folder it sits in; afterwards files without embedded
// camera data take the camera of a sibling that has it.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::Tidy {

struct FileCamera {
  std::optional<std::string> camera;     // display name
  const CameraPreset* preset = nullptr;  // a catalog entry, or none
};

/// The camera of the file at rel. Pure; reads nothing from disk.
FileCamera fileCamera(const std::optional<CameraMake>& make, std::string_view rel);

/// Files outside metadataRels take the camera and preset id of the first file in metadataRels
/// with the same sibling key and a camera. Only camera and presetID change.
void shareSiblingCameras(std::vector<TidyFile>& files,
                         const std::set<std::string, std::less<>>& metadataRels);

}  // namespace vessik::Tidy
