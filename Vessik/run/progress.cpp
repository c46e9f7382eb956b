// The desk's live progress line, kept a while when only its numbers move.
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/progress_text.hpp"

namespace vessik::app {

namespace {
// A line of the same kind stays at least this long, so a fast count does not flicker.
constexpr double sameKindSeconds = 4.0;
}  // namespace

void RunModel::updateProgressLine() {
  std::optional<ProgressText> text = progressText(state_);
  if (!text) {
    set(Field::progressLine, &RunState::progressLine, std::optional<std::string>{});
    state_.progressKind.reset();
    return;
  }
  const Date now = clock_.now();
  if (state_.progressKind == text->kind &&
      now.secondsSince1970 - state_.progressChangedAt.secondsSince1970 < sameKindSeconds)
    return;
  set(Field::progressLine, &RunState::progressLine, std::optional<std::string>{text->line});
  state_.progressKind = std::move(text->kind);
  state_.progressChangedAt = now;
}

}  // namespace vessik::app
