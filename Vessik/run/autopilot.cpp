// Running by itself once the plan stands, and remembering the plan for the next check-in.
#include <algorithm>

#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/run_facts.hpp"

namespace vessik::app {

namespace {

// Fills just the key and the preset; name, prefix, folder pattern and mode keep CameraRecord's
// defaults until the caller sets them.
CameraRecord newCameraRecord(const std::string& key, const std::string& presetID) {
  CameraRecord record;
  record.key = key;
  record.presetID = presetID;
  return record;
}

}  // namespace

// Runs when the plan stage opens. The first test leaves thenCarry untouched, so a call that comes
// while the plan is still being made does not use up the ask.
void RunModel::continueAutopilot() {
  if (!state_.thenCarry || state_.stage != Stage::plan || !state_.report || state_.planning) return;
  // The autopilot's ask is used up here, whether or not the carry starts.
  state_.thenCarry = false;
  if (driveQuestion() || state_.blockedError) return;
  if (state_.camera && !state_.camera->looksLikeCamera) return;
  carry();
}

std::optional<std::string> RunModel::cameraID() const { return cameraIDOf(state_); }

// Choosing autopilot by hand is enough by itself; otherwise the camera has to earn it. A streak of
// 2 gives false and 3 gives true, and without an id or a store there is no streak to read.
bool RunModel::autopilotEligible() const {
  if (!state_.remember) return false;
  if (state_.camera && !state_.camera->looksLikeCamera) return false;
  if (state_.mode == RunMode::autopilot) return true;
  const std::optional<std::string> id = cameraID();
  return id && services_.store && services_.store->cleanStreak(*id) >= 3;
}

void RunModel::turnOnAutopilot() {
  if (!state_.autopilotOffered) return;
  set(Field::autopilotOffered, &RunState::autopilotOffered, false);
  // The mode is set before rememberPlan(), which copies state_.mode into the saved card and camera
  // records.
  setMode(RunMode::autopilot);
  rememberPlan();
  showToast("Autopilot is on for " + cameraProfile().name + ".");
}

// The stage is tested again when the timer fires: a reset in the meantime puts it back to idle,
// and the plan stage must not open then.
void RunModel::enterPlanStage() {
  later(0.35, [this] {
    if (state_.stage != Stage::checkIn) return;
    setStage(Stage::plan);
    continueAutopilot();
  });
}

void RunModel::rememberPlan() {
  if (!services_.store) return;
  RunStore& store = *services_.store;
  // The saved copies: the chosen targets, each by its volume and the folder inside it.
  RunHistory history = store.history();
  history.copies.clear();
  // A negative copyCount counts as 0, and the targets at hand are the upper limit: copyCount 3
  // with 2 targets saves 2.
  const std::size_t count =
      std::min<std::size_t>(std::max(state_.copyCount, 0), state_.targets.size());
  for (std::size_t i = 0; i < count; ++i) {
    const CopyTarget& target = state_.targets[i];
    history.copies.push_back({target.label, target.volumeUUID, target.volumeName,
                              target.volumeUUID ? target.relative : target.url.string()});
  }
  store.setHistory(history);
  set(Field::editingCopies, &RunState::editingCopies, false);
  if (!state_.camera) return;

  const CardCamera& camera = *state_.camera;
  const CameraProfile profile = cameraProfile();
  const std::optional<std::string> bodyKey = camera.bodyKey();
  const std::string modelKey = modelKeyOf(camera);
  if (state_.card && state_.card->uuid) {
    // Starting from the stored record keeps whatever fields are not assigned below.
    GearRecord gear = store.gear(*state_.card->uuid).value_or(GearRecord{});
    gear.volumeUUID = *state_.card->uuid;
    gear.name = profile.name;
    gear.prefix = profile.prefix;
    gear.folderPattern = profile.folderPattern;
    gear.mode = state_.mode;
    gear.bodyKey = bodyKey;
    gear.presetID = camera.preset.id;
    gear.modelKey = modelKey;
    gear.lastSeen = clock_.now();
    store.rememberGear(gear);
  }
  // A camera without a serial renamed during the check-in: its other cards that still carry the
  // starting name follow.
  if (!bodyKey && state_.startingName && profile.name != *state_.startingName) {
    // History is read again here because rememberGear() above may have changed the store; writing
    // back the earlier copy could undo that.
    RunHistory renamed = store.history();
    bool changed = false;
    for (GearRecord& gear : renamed.gear) {
      if (gear.modelKey == modelKey && !gear.bodyKey && gear.name == *state_.startingName) {
        gear.name = profile.name;
        changed = true;
      }
    }
    if (changed) store.setHistory(renamed);
  }
  // The next call compares with this name: after A became B, a later change to C moves the cards
  // that say B.
  state_.startingName = profile.name;

  const std::string key = bodyKey.value_or(modelKey);
  CameraRecord record = newCameraRecord(key, camera.preset.id);
  if (std::optional<CameraRecord> known = store.camera(key)) record = *known;
  record.name = profile.name;
  record.prefix = profile.prefix;
  record.folderPattern = profile.folderPattern;
  record.mode = state_.mode;
  store.rememberCamera(record);
  for (const FolderCamera& other : camera.others) {
    const std::string otherKey = other.id();
    CameraRecord otherRecord;
    // A known second camera keeps its own prefix and folder pattern and only has its name updated;
    // a new one borrows both from the main camera.
    if (std::optional<CameraRecord> known = store.camera(otherKey)) {
      otherRecord = *known;
    } else {
      otherRecord = newCameraRecord(otherKey, other.preset.id);
      otherRecord.prefix = profile.prefix;
      otherRecord.folderPattern = profile.folderPattern;
    }
    otherRecord.name = folderCameraName(other);
    store.rememberCamera(otherRecord);
  }
  refreshPresentCards();
}

}  // namespace vessik::app
