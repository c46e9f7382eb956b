#pragma once
// Sentences only some plans need: copies that wait for their drive or share one, a Fusion card
// with one lens, the room this computer keeps, files without a capture date, and a copy left
// behind by earlier runs.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

/// Empty without a report.
std::vector<std::string> planWarnings(const RunView& view);
/// Empty without a report.
std::vector<std::string> planNotes(const RunView& view);
/// None without a lagging copy, and while it is being filled.
std::optional<std::string> parityFillLine(const RunView& view);

}  // namespace vessik::app
