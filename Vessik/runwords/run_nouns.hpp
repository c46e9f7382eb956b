#pragma once
// The run's counted noun and the copies that wait for their drive.

#include <string>
#include <utility>
#include <vector>

#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

/// ("item", "items") for a phone; ("take", "takes") for a zoom or recorder preset; otherwise
/// ("clip", "clips").
std::pair<std::string, std::string> mediaNouns(const RunState& state);
/// "1 clip", "0 clips", "1234 clips": plain decimal with the run's noun.
std::string countText(const RunState& state, long long count);
/// The copies the preflight found waiting for their drive, in its order; none before it.
std::vector<int> waitingCopies(const RunState& state);

}  // namespace vessik::app
