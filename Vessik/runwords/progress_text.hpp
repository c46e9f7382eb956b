#pragma once
// The live sentence the desk shows while a card or phone is read, copied and counted again,
// with the kind of sentence it is ("reading", "count", "retry2", ...). A new kind replaces the
// shown line at once; the same kind only after a while (the run model's throttle).

#include <optional>
#include <string>

#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

struct ProgressText {
  std::string kind;
  std::string line;
  bool operator==(const ProgressText&) const = default;
};

/// None in the idle, plan, done and blocked stages.
std::optional<ProgressText> progressText(const RunState& state);
/// progressText's kind alone, without building its line.
std::optional<std::string> progressKind(const RunState& state);

}  // namespace vessik::app
