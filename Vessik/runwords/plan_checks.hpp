#pragma once
// "What Vessik checked": the plan's list of what it verified, what happens, and what is at risk.

#include <string>
#include <vector>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

struct PlanCheck {
  /// ok: verified or safe; info: what will happen; warn: missing from the source or at risk.
  enum class Tone { ok, info, warn };
  Tone tone = Tone::info;
  std::string text;
  bool operator==(const PlanCheck&) const = default;
};

/// Empty without a report, without media, or without a copy.
std::vector<PlanCheck> planChecks(const RunView& view);

}  // namespace vessik::app
