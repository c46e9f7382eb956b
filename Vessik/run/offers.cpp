// Offers at hand-back.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {}  // namespace vessik::app
