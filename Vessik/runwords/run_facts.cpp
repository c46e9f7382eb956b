/*
 * Answers small questions about a run from RunState alone and changes nothing. The conflict
 * lookups pass on the plan report's question until the state holds an answer, and cameraIDOf falls
 * back to modelKeyOf when neither the camera body nor the card gives a key.
 */
#include "Vessik/runwords/run_facts.hpp"

namespace vessik::app {

std::optional<ClockConflict> clockConflictOf(const RunState& state) {
  if (state.keepsClockDates || state.clockDate || !state.report) return std::nullopt;
  return state.report->clockConflict;
}

std::optional<DateConflict> dateConflictOf(const RunState& state) {
  if (state.useFileDates || state.fallbackDate || !state.report) return std::nullopt;
  return state.report->dateConflict;
}

bool waitingForPlacesOf(const RunState& state) {
  return state.phoneName && state.layout == FolderLayout::place && !state.phonePlacesReady;
}

std::optional<std::string> cameraIDOf(const RunState& state) {
  if (!state.camera) return std::nullopt;
  if (auto body = state.camera->bodyKey()) return body;
  if (state.card && state.card->uuid) return "card:" + *state.card->uuid;
  return modelKeyOf(*state.camera);
}

std::string modelKeyOf(const CardCamera& camera) {
  // With neither serial nor model the key still ends in the colon, as in "zoom:".
  return camera.preset.id + ":" + camera.serial.value_or(camera.model.value_or(""));
}

}  // namespace vessik::app
