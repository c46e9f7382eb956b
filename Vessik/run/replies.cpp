// Typed replies to the plan's questions.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::sendReply(const std::string&) {}

void RunModel::choose(int) {}

}  // namespace vessik::app
