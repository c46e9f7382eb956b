#pragma once
// Facts of a run read from its state alone, shared by the run model and its words. Pure.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

/// The report's unset-clock question, unless the user answered it (keep the dates, or a date).
std::optional<ClockConflict> clockConflictOf(const RunState& state);

/// The report's undated-files question, unless the user answered it (file dates, or a date).
std::optional<DateConflict> dateConflictOf(const RunState& state);

/// An iPhone run filed by place whose place names are still being looked up.
bool waitingForPlacesOf(const RunState& state);

/// The camera's model key: preset id ":" the serial (even an empty one), else the model, else
/// nothing.
std::string modelKeyOf(const CardCamera& camera);

/// The key the history counts the card's camera under: the body key, else "card:" + the volume's
/// UUID, else the model key. None without a camera.
std::optional<std::string> cameraIDOf(const RunState& state);

}  // namespace vessik::app
