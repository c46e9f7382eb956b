#pragma once
// The assistant's front: at most one model brain and always the rules. Every operation works out
// the rules' words first, asks the model when there is one, checks the model's words against the
// facts and falls back to the rules whenever the model is missing, fails or is turned down.
// Nothing here throws; a model's failure shows only in `rejected`. Copying shares the brain.
//
// Operations block while the brain works; a stop requested on the token ends the brain's work
// early (it then counts as a failure of the brain).

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/agent_facts.hpp"
#include "assistant/agent_records.hpp"
#include "assistant/brain.hpp"
#include "assistant/reply_reading.hpp"
#include "assistant/rules_brain.hpp"

namespace vessik::agent {

class VessikAgent {
 public:
  /// Rules only.
  VessikAgent() = default;
  explicit VessikAgent(std::shared_ptr<AgentBrain> brain) : brain_(std::move(brain)) {}

  bool hasBrain() const { return brain_ != nullptr; }
  const std::shared_ptr<AgentBrain>& brain() const { return brain_; }

  /// Advice for a task: the rules' output, with the model's checked words in its place where
  /// they pass, and the suggestions merged.
  AgentAdvice advise(const AgentFacts& facts, AgentTask task, std::stop_token stop = {}) const;

  /// The answer to a typed question. A "done with the card" question is answered from the
  /// verdict alone and never put to a model.
  AgentAnswer ask(const std::string& question, const std::optional<AgentFacts>& facts,
                  const std::vector<std::string>& context, std::stop_token stop = {}) const;

  /// The reading of a typed reply to a question with numbered options.
  ReplyReading readReply(const std::string& reply, const std::string& question,
                         const std::vector<std::string>& options,
                         const std::optional<AgentFacts>& facts,
                         const std::vector<std::string>& context, std::stop_token stop = {}) const;

  /// The "brain: " entry for an error a brain threw.
  static std::string brainReason(std::exception_ptr error);

 private:
  std::shared_ptr<AgentBrain> brain_;
};

}  // namespace vessik::agent
