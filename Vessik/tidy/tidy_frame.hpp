#pragma once
// The Tidy window's frame as plain values: the four stage columns' widths, their step headers and
// the title of the top bar. Pure; none fails.

#include <array>
#include <string>

#include "Vessik/tidy/tidy_state.hpp"

namespace vessik::app {

/// The four columns' widths for a measured width, the stage and whether the folded first column
/// is open again. A folded first column is 200 wide; every other column is at least 150, so in
/// narrow windows the widths can add up to more than width.
std::array<double, 4> columnWidths(double width, TidyStage stage, bool peek);

/// One column's step header.
struct TidyStep {
  int number = 0;
  std::string label;  // as written; shown in upper case
  bool current = false;
  bool passed = false;
  double opacity = 1.0;
  bool operator==(const TidyStep&) const = default;
};

/// The four step headers: labels by stage and the chosen mode, the current one, checks for the
/// passed ones, and the 0.9 opacity of columns the stage has not reached.
std::array<TidyStep, 4> tidySteps(TidyStage stage, TidyMode mode);

/// "TIDY", or "TIDY · " and the source's name in upper case.
std::string tidyTitle(const std::string& sourceName);

}  // namespace vessik::app
