#pragma once
// The brain of the operating system's on-device language model. Linux has no such model: this
// brain always reports itself unavailable, and every operation throws BrainError::unavailable
// before anything else happens, so every flow falls back to the rules.

#include "assistant/brain.hpp"

namespace vessik::agent {

class AppleBrain : public AgentBrain {
 public:
  /// Whether the system's on-device model can serve a request now: never on this system.
  static bool isAvailable() { return false; }

  AgentOutput advise(const AgentFacts& facts, AgentTask task, std::stop_token stop) override;
  std::string answer(const std::string& question, const AgentFacts& facts,
                     const std::vector<std::string>& notes, std::stop_token stop) override;
  BrainReply readReply(const std::string& reply, const std::string& question,
                       const std::vector<std::string>& options, const AgentFacts& facts,
                       std::stop_token stop) override;
  std::string cameraName(const std::optional<std::string>& make, const std::string& model,
                         const std::string& brand, std::stop_token stop) override;
  std::string mirrorWords(const MirrorFacts& facts, std::stop_token stop) override;
  std::string shootWords(const ShootFacts& facts, std::stop_token stop) override;
  std::string collectionName(const CollectionFacts& facts, std::stop_token stop) override;
};

}  // namespace vessik::agent
