// Where the copies go.
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::loadTargets() {}

void RunModel::setTarget(int, const CopyTarget&) {}

void RunModel::chooseFolder(int) {}

void RunModel::startEditingCopies() {}

void RunModel::declineDrive(int) {}

PlanMatch RunModel::planMatch(const MountedVolume& volume, const CardCamera& camera) const {
  return services_.store ? services_.store->planMatch(volume, camera, 1) : PlanMatch{};
}

std::optional<DriveQuestion> RunModel::driveQuestion() const { return std::nullopt; }

}  // namespace vessik::app
