// The desk's live progress line, kept a while when only its numbers move (save the running
// count, which moves with the copy tiles).
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/progress_text.hpp"

namespace vessik::app {

namespace {
// A line of the same kind stays at least this long, so a fast count does not flicker.
constexpr double sameKindSeconds = 4.0;
// Save the running count: its number is the copy tiles' number, and the two must agree.
constexpr std::string_view followsTiles = "count";
}  // namespace

void RunModel::updateProgressLine() {
  // Runs after every engine event: the line is built only when it is about to be shown.
  std::optional<std::string> kind = progressKind(state_);
  if (!kind) {
    state_.progressKind.reset();
    set(Field::progressLine, &RunState::progressLine, std::optional<std::string>{});
    return;
  }
  const Date now = clock_.now();
  if (state_.progressKind == kind && *kind != followsTiles &&
      now.secondsSince1970 - state_.progressChangedAt.secondsSince1970 < sameKindSeconds)
    return;
  std::optional<ProgressText> text = progressText(state_);
  // The kind first: whoever the line's change tells reads them together.
  state_.progressKind = std::move(text->kind);
  state_.progressChangedAt = now;
  set(Field::progressLine, &RunState::progressLine, std::optional<std::string>{text->line});
}

}  // namespace vessik::app
