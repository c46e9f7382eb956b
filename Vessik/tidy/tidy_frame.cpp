/*
 * Computes the window frame's column widths, step headers and title from the values passed in.
 * columnWidths gives the largest weight, 3.9, to the present stage's column, or to the first while
 * idle, and shares the room by weight. tidySteps compares step numbers with the stage. Nothing is
 * kept between calls.
 */
#include "Vessik/tidy/tidy_frame.hpp"

#include <algorithm>

#include "engine/core/text.hpp"

namespace vessik::app {

std::array<double, 4> columnWidths(double width, TidyStage stage, bool peek) {
  std::array<double, 4> weights{};
  switch (stage) {
    case TidyStage::idle:
    case TidyStage::checkIn:
      weights = {3.9, 1.45, 1.45, 1.45};
      break;
    case TidyStage::plan:
      weights = {1.0, 3.9, 2.6, 1.45};
      break;
    case TidyStage::carry:
      weights = {1.0, 1.0, 3.9, 1.45};
      break;
    case TidyStage::handBack:
      weights = {1.0, 1.0, 1.0, 3.9};
      break;
  }
  const bool later =
      stage == TidyStage::plan || stage == TidyStage::carry || stage == TidyStage::handBack;
  const bool folded = later && !peek;
  if (later && peek) weights[0] = 2.6;
  double room = folded ? width - 200 : width;
  if (room <= 0) room = 0;
  double sum = 0;
  for (std::size_t i = folded ? 1 : 0; i < 4; ++i) sum += weights[i];
  std::array<double, 4> widths{};
  // Width 1200 at plan, folded: room is 1000 and the weights 3.9, 2.6 and 1.45 sum to 7.95, giving
  // about 491, 327 and 182 beside the fixed 200.
  for (std::size_t i = 0; i < 4; ++i) widths[i] = std::max(150.0, weights[i] * room / sum);
  if (folded) widths[0] = 200;
  return widths;
}

std::array<TidyStep, 4> tidySteps(TidyStage stage, TidyMode mode) {
  // The cast relies on TidyStage numbering checkIn to handBack as 1 to 4.
  const int current = stage == TidyStage::idle ? 1 : static_cast<int>(stage);
  const bool before =
      stage == TidyStage::idle || stage == TidyStage::checkIn || stage == TidyStage::plan;
  const std::string third = before ? "Preview" : (mode == TidyMode::inPlace ? "Move" : "Carry");
  const std::array<std::string, 4> labels = {"Check in", "Plan", third, "Hand back"};
  std::array<TidyStep, 4> steps;
  for (int i = 0; i < 4; ++i) {
    TidyStep& step = steps[static_cast<std::size_t>(i)];
    step.number = i + 1;
    step.label = labels[static_cast<std::size_t>(i)];
    step.current = step.number == current;
    step.passed = step.number < current;
    // Column n (from 2) is dimmed while the stage comes before the one it shows.
    step.opacity = i > 0 && current < step.number ? 0.9 : 1.0;
  }
  return steps;
}

std::string tidyTitle(const std::string& sourceName) {
  if (sourceName.empty()) return "TIDY";
  return "TIDY \u00B7 " + uppercased(sourceName);
}

}  // namespace vessik::app
