#pragma once
// The values that pass between the app and the assistant: the task advice is asked for, the
// actions a suggestion may offer, the advice and answers that come back.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/agent_facts.hpp"
#include "engine/core/json.hpp"

namespace vessik::agent {

/// What the run controller asks advice for. JSON: the raw value.
enum class AgentTask { plan, handBack, escalate };

std::string_view rawValue(AgentTask task);
std::optional<AgentTask> agentTaskFromRaw(std::string_view raw);

/// The actions a suggestion may offer, in declaration order. JSON: the raw value (the case name).
enum class AgentTool {
  retryFailed,
  fillCopy,
  catchUpWhenPluggedIn,
  checkGap,
  turnOnAutopilot,
  addSecondCopy,
  showInFinder,
};

inline constexpr AgentTool allAgentTools[] = {
    AgentTool::retryFailed, AgentTool::fillCopy,        AgentTool::catchUpWhenPluggedIn,
    AgentTool::checkGap,    AgentTool::turnOnAutopilot, AgentTool::addSecondCopy,
    AgentTool::showInFinder};

std::string_view rawValue(AgentTool tool);
/// Nothing for a text that is not exactly one of the raw values.
std::optional<AgentTool> agentToolFromRaw(std::string_view raw);
/// Display priority: lower comes first (fillCopy and catchUpWhenPluggedIn swap against
/// declaration order).
int priority(AgentTool tool);
/// The tools the run's facts allow; empty before the run has a verdict.
std::set<AgentTool> availableTools(const AgentFacts& facts);

struct AgentSuggestion {
  AgentTool tool = AgentTool::showInFinder;
  std::string label;
  bool operator==(const AgentSuggestion&) const = default;
};

/// The words of one piece of advice.
struct AgentOutput {
  std::optional<std::string> whyLine;
  std::optional<std::string> tag;
  std::optional<std::string> explanation;
  std::optional<std::string> receiptSummary;
  std::vector<AgentSuggestion> suggestions;
  bool operator==(const AgentOutput&) const = default;
};

/// Absent texts are left out; "suggestions" is always written.
json::Value toJson(const AgentOutput& output);
json::Value toJson(const AgentSuggestion& suggestion);
/// Strict: "suggestions" and each suggestion's "tool" and "label" are required; an unknown tool
/// fails. Throws json::DecodeError.
AgentOutput agentOutputFromJson(const json::Value& value, const json::Path& path = {});

/// Who produced the words.
enum class AdviceSource { model, rules };
std::string_view rawValue(AdviceSource source);

/// Advice as the run controller stores and shows it.
struct AgentAdvice {
  AgentOutput output;
  AdviceSource source = AdviceSource::rules;
  std::vector<std::string> rejected;  // why the model's words were turned down
  bool operator==(const AgentAdvice&) const = default;
};

/// One text of the assistant with its source (an answer, drive words, day words, a name).
struct AgentAnswer {
  std::string text;
  AdviceSource source = AdviceSource::rules;
  std::vector<std::string> rejected;
  bool operator==(const AgentAnswer&) const = default;
};

/// "agent (<subject>): <reason>; <reason>", for the log, which adds the one "Vessik: ".
std::string rejectionLogLine(std::string_view subject, const std::vector<std::string>& reasons);

}  // namespace vessik::agent
