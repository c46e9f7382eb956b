#pragma once
// The run window's four steps (check in, plan, carry, hand back): each step's phase, its status
// line and its fact lines.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

/// Step 0 to 3: done below the stage's step, live at it, idle above.
ColumnPhase columnPhase(const RunState& state, int step);
std::string checkInStatus(const RunState& state);
std::string phoneCheckInStatus(const RunState& state);
/// (symbol name, text) lines of the check-in column.
std::vector<std::pair<std::string, std::string>> cameraLines(const RunState& state);
std::vector<std::pair<std::string, std::string>> phoneCameraLines(const RunView& view);
std::string planStatus(const RunView& view);
/// "Reading", "Nothing new" or the count to copy.
std::string newCountLabel(const RunState& state);
/// (size, notes) under the plan; none without a report.
std::optional<std::pair<std::string, std::string>> planFootnote(const RunState& state);
/// (title, detail) of where the copies go.
std::pair<std::string, std::string> whereLine(const RunView& view);
/// (label, example path) of the folder layout.
std::pair<std::string, std::string> layoutLabel(const RunView& view);
std::string carryStatus(const RunState& state);

}  // namespace vessik::app
