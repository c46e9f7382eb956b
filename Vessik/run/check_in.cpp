// Checking a card in, and the reset between runs.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::start() {}

void RunModel::checkIn(const MountedVolume&, bool) {}

void RunModel::watchCheckIn() {}

void RunModel::resetRun() {}

void RunModel::resetRunCounters() {}

void RunModel::readArchive() {}

void RunModel::scanFirstCopy() {}

}  // namespace vessik::app
