/*
 * Judges one suggestion against the run's present state, by its tool, and picks the credit line
 * for a list of advice. Both functions only read what they are given.
 */
#include "Vessik/runwords/advice_words.hpp"

namespace vessik::app {

bool suggestionApplies(const RunState& state, const agent::AgentSuggestion& suggestion) {
  using agent::AgentTool;
  switch (suggestion.tool) {
    case AgentTool::retryFailed:
    case AgentTool::catchUpWhenPluggedIn:
      return false;
    case AgentTool::fillCopy:
      return state.parityFill && !state.catchingUp;
    case AgentTool::checkGap:
      return state.card && !state.ejected;
    case AgentTool::turnOnAutopilot:
      return state.autopilotOffered;
    case AgentTool::addSecondCopy:
      return state.secondCopySuggested;
    case AgentTool::showInFinder:
      // The summary is tested first because the next two tests read through it.
      return state.summary &&
             !std::holds_alternative<RunVerdict::ClearCard>(state.summary->verdict.value) &&
             !state.summary->verifiedCopies.empty();
  }
  return false;
}

// One advice from the model is enough, wherever it stands in the list; an empty list, or one of
// absent entries, credits the rules.
std::string suggestedByLine(const std::vector<std::optional<agent::AgentAdvice>>& advice) {
  for (const auto& one : advice)
    if (one && one->source == agent::AdviceSource::model) return "Suggested by Vessik";
  return "Suggested by rules";
}

}  // namespace vessik::app
