// The carry, catch-up fills and the run's events.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::carry() {}

void RunModel::catchUp(int) {}

void RunModel::handle(const EngineEvent&) {}

void RunModel::failOutcome(const RunProblem&) {}

void RunModel::showToast(const std::string&) {}

}  // namespace vessik::app
