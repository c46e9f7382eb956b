// The assistant's advice and answers.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::ask(const std::string&) {}

void RunModel::askAdvice(AgentTask) {}

void RunModel::askCameraName() {}

}  // namespace vessik::app
