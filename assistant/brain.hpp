#pragma once
// The contract every brain fulfils, and the errors a brain throws.
//
// Every operation blocks until the brain has answered and may throw: BrainError, or any other
// std::exception whose what() then stands after "brain: " in a rejected list. A stop requested on
// the token ends the work early with an error. Only advise must be implemented; every other
// operation throws BrainError::unavailable unless a brain overrides it.

#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/agent_facts.hpp"
#include "assistant/agent_records.hpp"

namespace vessik::agent {

struct MirrorFacts;
struct ShootFacts;
struct CollectionFacts;

class BrainError : public std::exception {
 public:
  enum class Code { unreadable, unavailable, noModel, notLocal };
  explicit BrainError(Code code) : code_(code) {}
  Code code() const { return code_; }
  /// The description, a lower-case phrase written after "brain: ".
  const char* what() const noexcept override;
  bool operator==(const BrainError& other) const { return code_ == other.code_; }

 private:
  Code code_;
};

/// A brain's reading of a typed reply: the option meant (counted from 1) and a sentence back.
struct BrainReply {
  std::optional<std::int64_t> choice;
  std::optional<std::string> reply;
  bool operator==(const BrainReply&) const = default;
};

class AgentBrain {
 public:
  virtual ~AgentBrain() = default;

  /// Words for the task's fields only; fields it has nothing for stay absent.
  virtual AgentOutput advise(const AgentFacts& facts, AgentTask task, std::stop_token stop) = 0;
  virtual std::string answer(const std::string& question, const AgentFacts& facts,
                             const std::vector<std::string>& notes, std::stop_token stop);
  virtual BrainReply readReply(const std::string& reply, const std::string& question,
                               const std::vector<std::string>& options, const AgentFacts& facts,
                               std::stop_token stop);
  virtual std::string cameraName(const std::optional<std::string>& make, const std::string& model,
                                 const std::string& brand, std::stop_token stop);
  virtual std::string mirrorWords(const MirrorFacts& facts, std::stop_token stop);
  virtual std::string shootWords(const ShootFacts& facts, std::stop_token stop);
  virtual std::string collectionName(const CollectionFacts& facts, std::stop_token stop);
};

}  // namespace vessik::agent
