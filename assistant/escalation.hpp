#pragma once
// What needs the user, from a run's facts alone: a kind, a heading and one line per file, drive
// or gap.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/agent_facts.hpp"

namespace vessik::agent {

struct Escalation {
  enum class Kind {
    mismatch,
    driveLost,
    cardChanged,
    nothingVerified,
    copyWaiting,
    undatedFiles,
    clipGap
  };

  Kind kind = Kind::mismatch;
  std::string heading;  // "Files", "Drives" or "Missing clips"
  std::vector<std::string> items;

  bool operator==(const Escalation&) const = default;

  /// The escalation the facts call for, or none. A partial or not-safe run always escalates;
  /// undated files only before a verdict; a clip gap only when nothing more urgent applies.
  static std::optional<Escalation> build(const AgentFacts& facts);
};

std::string_view rawValue(Escalation::Kind kind);

/// The last path component of a path ("/" separated).
std::string fileNameOf(std::string_view path);

}  // namespace vessik::agent
