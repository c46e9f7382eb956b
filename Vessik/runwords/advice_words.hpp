#pragma once
// Which of the assistant's suggestions still fit the run, and who to credit for the advice.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/runwords/run_state.hpp"
#include "assistant/agent_records.hpp"

namespace vessik::app {

/// Whether the suggestion's tool still makes sense for the run as it stands: a fill only while a
/// lagging copy is known and no fill runs, a gap check only while the card is at hand, the
/// autopilot and second-copy offers only while they show, the file manager only for a partial or
/// not-safe result with a verified copy; retrying and catching up later never.
bool suggestionApplies(const RunState& state, const agent::AgentSuggestion& suggestion);

/// "Suggested by Vessik" when any present advice is the model's, else "Suggested by rules".
std::string suggestedByLine(const std::vector<std::optional<agent::AgentAdvice>>& advice);

}  // namespace vessik::app
