/*
 * Turns the assistant's tasks, tools and advice into text or JSON and back, and works out from a
 * run's facts which tools may be offered. The text parsers compare their input with what rawValue
 * returns, so one spelling serves both directions. The JSON codecs stand ahead of the functions
 * that encode and decode with them. Nothing here keeps state between calls.
 */
#include "assistant/agent_records.hpp"

#include <algorithm>

#include "engine/core/json_fields.hpp"

namespace vessik {

// Listed in the enum's declaration order. rawValue(AgentTool) spells the same names separately, so
// a renamed tool must change in both places or JSON and agentToolFromRaw would disagree.
inline constexpr auto agentToolNames = json::names<agent::AgentTool>(
    "AgentTool", {"retryFailed", "fillCopy", "catchUpWhenPluggedIn", "checkGap", "turnOnAutopilot",
                  "addSecondCopy", "showInFinder"});

template <>
inline constexpr auto json::codec<agent::AgentSuggestion> =
    json::record(json::field("tool", &agent::AgentSuggestion::tool, agentToolNames),
                 json::field("label", &agent::AgentSuggestion::label));

template <>
inline constexpr auto json::codec<agent::AgentOutput> =
    json::record(json::field("whyLine", &agent::AgentOutput::whyLine),
                 json::field("tag", &agent::AgentOutput::tag),
                 json::field("explanation", &agent::AgentOutput::explanation),
                 json::field("receiptSummary", &agent::AgentOutput::receiptSummary),
                 json::field("suggestions", &agent::AgentOutput::suggestions));

}  // namespace vessik

namespace vessik::agent {

std::string_view rawValue(AgentTask task) {
  switch (task) {
    case AgentTask::plan:
      return "plan";
    case AgentTask::handBack:
      return "handBack";
    case AgentTask::escalate:
      return "escalate";
  }
  // No default case above, so a compiler can warn about an unhandled task; only a value cast from
  // outside the enum gets here.
  return "plan";
}

std::optional<AgentTask> agentTaskFromRaw(std::string_view raw) {
  // The match is exact, so "Plan" gives nothing. A new task must also join this list to be parsed.
  for (AgentTask t : {AgentTask::plan, AgentTask::handBack, AgentTask::escalate}) {
    if (rawValue(t) == raw) return t;
  }
  return std::nullopt;
}

std::string_view rawValue(AgentTool tool) {
  switch (tool) {
    case AgentTool::retryFailed:
      return "retryFailed";
    case AgentTool::fillCopy:
      return "fillCopy";
    case AgentTool::catchUpWhenPluggedIn:
      return "catchUpWhenPluggedIn";
    case AgentTool::checkGap:
      return "checkGap";
    case AgentTool::turnOnAutopilot:
      return "turnOnAutopilot";
    case AgentTool::addSecondCopy:
      return "addSecondCopy";
    case AgentTool::showInFinder:
      return "showInFinder";
  }
  return "showInFinder";
}

std::optional<AgentTool> agentToolFromRaw(std::string_view raw) {
  for (AgentTool t : allAgentTools) {
    if (rawValue(t) == raw) return t;
  }
  return std::nullopt;
}

// The values are distinct, so sorting by them leaves no ties between different tools.
int priority(AgentTool tool) {
  switch (tool) {
    case AgentTool::retryFailed:
      return 0;
    case AgentTool::fillCopy:
      return 2;
    case AgentTool::catchUpWhenPluggedIn:
      return 1;
    case AgentTool::checkGap:
      return 3;
    case AgentTool::turnOnAutopilot:
      return 4;
    case AgentTool::addSecondCopy:
      return 5;
    case AgentTool::showInFinder:
      return 6;
  }
  return 6;
}

// The set iterates in the enum's declaration order, not display order; a caller that shows the
// tools has to sort them by priority().
std::set<AgentTool> availableTools(const AgentFacts& facts) {
  std::set<AgentTool> tools;
  if (!facts.verdict) return tools;
  const auto& verdict = facts.verdict->value;
  if (!facts.failed.empty()) tools.insert(AgentTool::retryFailed);
  // With no copies at all, both flags are false.
  const bool anyUnplugged =
      std::any_of(facts.copies.begin(), facts.copies.end(), [](auto& c) { return !c.pluggedIn; });
  const bool anyPlugged =
      std::any_of(facts.copies.begin(), facts.copies.end(), [](auto& c) { return c.pluggedIn; });
  if (std::holds_alternative<RunVerdict::Partial>(verdict) && anyUnplugged) {
    tools.insert(AgentTool::catchUpWhenPluggedIn);
  }
  if (facts.drift && facts.drift->missing > 0) tools.insert(AgentTool::fillCopy);
  if (!facts.clipGaps.empty()) tools.insert(AgentTool::checkGap);
  // Any verdict but ClearCard stops here, so the autopilot and second-copy offers never follow a
  // run that ended otherwise.
  if (!std::holds_alternative<RunVerdict::ClearCard>(verdict)) {
    if (anyPlugged) tools.insert(AgentTool::showInFinder);
    return tools;
  }
  if (facts.remembered && !facts.autopilot && facts.cleanStreak >= 3) {
    tools.insert(AgentTool::turnOnAutopilot);
  }
  // Exactly one: a run with zero copies gets no offer of a second.
  if (facts.copies.size() == 1) tools.insert(AgentTool::addSecondCopy);
  tools.insert(AgentTool::showInFinder);
  return tools;
}

json::Value toJson(const AgentSuggestion& suggestion) { return json::encode(suggestion); }
json::Value toJson(const AgentOutput& output) { return json::encode(output); }
AgentOutput agentOutputFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<AgentOutput>(value, path);
}

std::string_view rawValue(AdviceSource source) {
  return source == AdviceSource::model ? "model" : "rules";
}

std::string rejectionLogLine(std::string_view subject, const std::vector<std::string>& reasons) {
  std::string line = "agent (" + std::string(subject) + "): ";
  // The separator goes before each reason but the first: subject "plan" with reasons "a" and "b"
  // gives "agent (plan): a; b".
  for (std::size_t i = 0; i < reasons.size(); ++i) line += (i ? "; " : "") + reasons[i];
  return line;
}

}  // namespace vessik::agent
