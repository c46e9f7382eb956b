#pragma once
// A model's raw advice answer, read from its reply text, and the clean-up that turns it into an
// AgentOutput. Nothing in a BrainAnswer is trusted yet.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/agent_records.hpp"

namespace vessik::agent {

struct BrainAnswer {
  struct Suggestion {
    std::string tool;  // any text, not yet an AgentTool
    std::string label;
    bool operator==(const Suggestion&) const = default;
  };
  std::optional<std::string> whyLine;
  std::optional<std::string> tag;
  std::optional<std::string> explanation;
  std::optional<std::string> receiptSummary;
  std::optional<std::vector<Suggestion>> suggestions;
  bool operator==(const BrainAnswer&) const = default;

  /// Reads the whole reply as one object, else the span from the first "{" to the last "}".
  /// Throws BrainError::unreadable when there is no such span, else the span's json::DecodeError.
  static BrainAnswer read(std::string_view reply);
  /// Texts trimmed (empty ones absent), suggestions of unknown tools dropped. Never fails.
  static AgentOutput output(const BrainAnswer& answer);
};

/// Strict: every key optional (null is absent), present texts must be strings, suggestions an
/// array of objects with "tool" and "label" strings. Throws json::DecodeError.
BrainAnswer brainAnswerFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::agent
