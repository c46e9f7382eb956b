// Drives and cards coming and going.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::refreshPresentCards() {}

void RunModel::cardRemoved(const MountedVolume&) {}

void RunModel::recheckParity() {}

}  // namespace vessik::app
