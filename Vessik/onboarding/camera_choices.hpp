#pragma once
// The cameras step's seven cards, in grid order: the preset's id, the name and the detail shown.

#include <string>
#include <vector>

namespace vessik::app {

struct CameraChoice {
  std::string id;  // the camera preset's id, as the setup stores it
  std::string name;
  std::string detail;
};

/// Built once; never changes.
const std::vector<CameraChoice>& cameraChoices();

}  // namespace vessik::app
