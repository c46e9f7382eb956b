// The assistant's brain for this model.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {}  // namespace vessik::app
