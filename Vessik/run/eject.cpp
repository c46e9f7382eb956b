// Ejecting the card.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::eject() {}

void RunModel::cardEjected() {}

}  // namespace vessik::app
