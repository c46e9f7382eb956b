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
#include "assistant/collection_facts.hpp"
#include "assistant/mirror_facts.hpp"
#include "assistant/reply_reading.hpp"
#include "assistant/rules_brain.hpp"
#include "assistant/shoot_facts.hpp"

namespace vessik::agent {

/// How long the racing flows wait for the model, in seconds.
struct FlowTimeouts {
  double shoot = ShootFacts::timeoutSeconds;
  double mirror = MirrorFacts::timeoutSeconds;
  double collection = CollectionFacts::timeoutSeconds;
};

class VessikAgent {
 public:
  /// Rules only.
  VessikAgent() = default;
  explicit VessikAgent(std::shared_ptr<AgentBrain> brain, FlowTimeouts timeouts = FlowTimeouts())
      : brain_(std::move(brain)), timeouts_(timeouts) {}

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

  /// The name a photographer would say for a camera ("Sony A7 IV" for ILCE-7M4), or none: no
  /// model brain, a brain that fails, a name that fails the checks or one that is the same as
  /// the app's own name for the camera.
  std::optional<std::string> cameraName(const std::optional<std::string>& make,
                                        const std::string& model, const std::string& brand,
                                        std::stop_token stop = {}) const;
  /// Why a proposed camera name fails, the first test in order; none when it passes.
  static std::optional<std::string> cameraNameProblem(const std::string& name,
                                                      const std::string& brand,
                                                      const std::optional<std::string>& model);

  /// Words about what each of two drives lacks: the rules text, or the model's checked words
  /// when they come within the mirror time-out (30 s).
  AgentAnswer mirrorWords(const MirrorFacts& facts, std::stop_token stop = {}) const;
  /// The rules' words about two drives, at once.
  std::string mirrorRulesText(const MirrorFacts& facts) const { return facts.rulesText(); }
  /// A day's summary: the rules text, or the counts with the model's checked sentence in place of
  /// the labels sentence when it comes within the shoot time-out (20 s). The model is asked only
  /// for a day with picture labels.
  AgentAnswer shootWords(const ShootFacts& facts, std::stop_token stop = {}) const;
  /// A better name for a collection: a model's checked name (source model), the current name
  /// with the reason a model's name was turned down (source rules), or none: no brain, nothing to
  /// go on, a failing or slow model (15 s), or the same name again.
  std::optional<AgentAnswer> collectionName(const CollectionFacts& facts,
                                            std::stop_token stop = {}) const;

  /// The "brain: " entry for an error a brain threw.
  static std::string brainReason(std::exception_ptr error);

 private:
  std::shared_ptr<AgentBrain> brain_;
  FlowTimeouts timeouts_;
};

}  // namespace vessik::agent
