#pragma once
// The plan step's sentence and rows, the carry button, and the recap after a run.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

/// The plan sentence before a run, the recap of what it did after.
std::string planRecap(const RunView& view);
std::string planSentence(const RunView& view);
/// "12 clips · 4.2 GB to Red drive" and "Filed by month · 3 already safe", when there is
/// something to copy.
std::optional<std::pair<std::string, std::string>> planParts(const RunView& view);
std::string carryButtonTitle(const RunView& view);
std::string phoneCarryButtonTitle(const RunView& view);
/// The NAMES row: title and detail.
std::pair<std::string, std::string> namesLine(const RunView& view);
/// What the first copy's folder already holds, until the copies are saved.
std::optional<std::string> archiveNoteLine(const RunView& view);
/// Said when the chosen layout differs from the first copy's folder.
std::optional<std::string> layoutMixWarning(const RunView& view);
/// The first example whose name is not a long hyphenated one, else the first.
std::optional<PlanExample> planExample(const RunView& view);
/// Where files without a capture date would go by their file dates.
std::optional<std::string> undatedLine(const RunView& view);

}  // namespace vessik::app
