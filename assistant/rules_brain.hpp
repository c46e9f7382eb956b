#pragma once
// The deterministic brain: fixed sentences from the run's facts alone, shown first, filling what a
// model leaves out and standing in whenever a model fails or is turned down. Pure.

#include <optional>
#include <string>

#include "assistant/brain.hpp"

namespace vessik::agent {

class RulesBrain : public AgentBrain {
 public:
  /// Never throws.
  AgentOutput advise(const AgentFacts& facts, AgentTask task, std::stop_token stop) override;

  /// The rules' words for a task: plan -> whyLine and tag; handBack -> receiptSummary and
  /// suggestions; escalate -> explanation.
  static AgentOutput output(const AgentFacts& facts, AgentTask task);
  /// The button label of a tool for this run.
  static std::string label(AgentTool tool, const AgentFacts& facts);
  /// The label of the copy with that number, else "Copy <n>".
  static std::string copyLabel(std::int64_t number, const AgentFacts& facts);
  /// Why the run is not clear to format; absent with no verdict or a clear one.
  static std::optional<std::string> reason(const AgentFacts& facts);
};

}  // namespace vessik::agent
