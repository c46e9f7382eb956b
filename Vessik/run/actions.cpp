// The user's actions on the run.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::applyCameraChoice() {}

void RunModel::tryAgain() {}

void RunModel::carryAgain() {}

void RunModel::leaveRun() {}

void RunModel::togglePause() {}

void RunModel::setOtherCameraName(const std::string&, const std::string&) {}

void RunModel::fileClockFilesWithBatch() {}

void RunModel::fileClockFilesToday() {}

void RunModel::secondCopyLater() {}

void RunModel::startParityFill() {}

void RunModel::nextCard() {}

}  // namespace vessik::app
