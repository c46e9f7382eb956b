// The verdict and what follows it.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::finishRun(const RunSummary&) {}

std::map<int, std::vector<std::string>> RunModel::filedFolders() const { return {}; }

}  // namespace vessik::app
