// Running by itself once the plan stands.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::continueAutopilot() {}

void RunModel::turnOnAutopilot() {}

void RunModel::enterPlanStage() {}

}  // namespace vessik::app
