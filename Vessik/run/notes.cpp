// Library notes for the run's copies.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::startLibraryNotes() {}

}  // namespace vessik::app
