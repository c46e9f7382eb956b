// The after-run review of new files.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::reviewNewFiles() {}

}  // namespace vessik::app
