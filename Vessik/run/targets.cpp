// Where the copies go.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::loadTargets() {}

void RunModel::setTarget(int, const CopyTarget&) {}

void RunModel::chooseFolder(int) {}

void RunModel::startEditingCopies() {}

void RunModel::declineDrive(int) {}

void RunModel::planMatch() {}

}  // namespace vessik::app
