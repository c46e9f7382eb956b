/*
 * Supplies the wording of BrainError and AgentBrain method bodies that do no work. Each of those
 * bodies throws BrainError with the unavailable code, so a caller that reaches one gets an
 * exception and never an empty reply.
 */
#include "assistant/brain.hpp"

namespace vessik::agent {

// Returns string literals, so nothing is allocated and the pointer stays valid after the exception
// is gone. A code outside the enum reads the same as unavailable.
const char* BrainError::what() const noexcept {
  switch (code_) {
    case Code::unreadable:
      return "the answer wasn't the JSON asked for";
    case Code::unavailable:
      return "the model isn't running on this computer";
    case Code::noModel:
      return "Ollama has no model installed";
    case Code::notLocal:
      return "a brain may only talk to this computer";
  }
  return "the model isn't running on this computer";
}

// The stop token is not looked at, so a cancelled call throws the same error.
std::string AgentBrain::answer(const std::string&, const AgentFacts&,
                               const std::vector<std::string>&, std::stop_token) {
  throw BrainError(BrainError::Code::unavailable);
}

BrainReply AgentBrain::readReply(const std::string&, const std::string&,
                                 const std::vector<std::string>&, const AgentFacts&,
                                 std::stop_token) {
  throw BrainError(BrainError::Code::unavailable);
}

std::string AgentBrain::cameraName(const std::optional<std::string>&, const std::string&,
                                   const std::string&, std::stop_token) {
  throw BrainError(BrainError::Code::unavailable);
}

std::string AgentBrain::mirrorWords(const MirrorFacts&, std::stop_token) {
  throw BrainError(BrainError::Code::unavailable);
}

std::string AgentBrain::shootWords(const ShootFacts&, std::stop_token) {
  throw BrainError(BrainError::Code::unavailable);
}

std::string AgentBrain::collectionName(const CollectionFacts&, std::stop_token) {
  throw BrainError(BrainError::Code::unavailable);
}

}  // namespace vessik::agent
