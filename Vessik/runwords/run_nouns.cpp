/*
 * Picks the word a run counts its files by and lists the copies the preflight marked as waiting,
 * both read afresh from RunState on each call.
 */
#include "Vessik/runwords/run_nouns.hpp"

namespace vessik::app {

std::pair<std::string, std::string> mediaNouns(const RunState& state) {
  // A phone name wins over the camera, so a run with both counts items.
  if (state.phoneName) return {"item", "items"};
  if (state.camera && (state.camera->preset.id == "zoom" || state.camera->preset.id == "recorder"))
    return {"take", "takes"};
  return {"clip", "clips"};
}

std::string countText(const RunState& state, long long count) {
  auto [singular, plural] = mediaNouns(state);
  if (count == 1) return "1 " + singular;
  return std::to_string(count) + " " + plural;
}

std::vector<int> waitingCopies(const RunState& state) {
  std::vector<int> copies;
  if (!state.preflight) return copies;
  for (const CopyStatus& status : state.preflight->copies)
    if (status.state == CopyState::waiting) copies.push_back(status.copy);
  return copies;
}

}  // namespace vessik::app
