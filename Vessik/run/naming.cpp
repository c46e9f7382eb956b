// Camera names and how copies are filed.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::renameCamera(const std::string&) {}

void RunModel::askCameraNameIfNew() {}

}  // namespace vessik::app
