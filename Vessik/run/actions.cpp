// The user's actions on the run.
#include <filesystem>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/plan_column.hpp"
#include "engine/backup/records/run_control.hpp"

namespace vessik::app {

void RunModel::applyCameraChoice() {
  if (!state_.camera) return;
  const CardCamera& camera = *state_.camera;
  // Named afresh: the remembered camera's name, and the cards that follow it, stay its own.
  set(Field::nameQuestion, &RunState::nameQuestion, std::optional<std::string>{});
  set(Field::nameFromModel, &RunState::nameFromModel, false);
  state_.startingName.reset();
  set(Field::isNewCamera, &RunState::isNewCamera, true);
  set(Field::openPlanRow, &RunState::openPlanRow, std::optional<PlanRow>{PlanRow::camera});
  // Each setter that changes its field asks for a plan after the pause; together they make one.
  setCameraName(camera.displayName());
  if (set(Field::prefix, &RunState::prefix, presetPrefixValue(camera.preset.prefix)))
    planAfterEdit();
  // Filed as a check-in files a new camera's card: its own folders kept for a Fusion card (the
  // two lenses' halves belong together) and for a card that keeps the camera's names.
  setLayout(camera.isFusion || camera.keepsNames ? FolderLayout::asShot : FolderLayout::month);
  setMode(RunMode::askFirst);
}

void RunModel::stopCarry() {
  if (state_.stage != Stage::carry || !control_) return;
  set(Field::paused, &RunState::paused, false);
  control_->stop();
  // A job still waiting for a mirror starts and ends as stopped.
  startIfMirrorStopped();
}

void RunModel::togglePause() {
  if (state_.stage != Stage::carry || !control_) return;
  if (state_.paused) {
    set(Field::paused, &RunState::paused, false);
    control_->resume();
  } else {
    set(Field::paused, &RunState::paused, true);
    control_->pause();
  }
  updateProgressLine();
}

void RunModel::tryAgain() {
  set(Field::blockedError, &RunState::blockedError, std::optional<RunProblem>{});
  if (!state_.card && !state_.phone) {
    leaveRun();
    return;
  }
  const Stage previous = state_.stage;
  setStage(Stage::plan);
  if (previous == Stage::plan) stageHandler(Stage::idle);
  startPlan(true);
}

void RunModel::carryAgain() {
  const Stage previous = state_.stage;
  setStage(Stage::plan);
  if (previous == Stage::plan) stageHandler(Stage::idle);
  startPlan(true);
  // Starts only when the new plan lets it: files already on the copies count as safe.
  carryLater(0.4);
}

void RunModel::planAgain() {
  if (state_.stage != Stage::done || state_.catchingUp || !state_.card || state_.ejected) return;
  set(Field::autopilotOffered, &RunState::autopilotOffered, false);
  set(Field::secondCopySuggested, &RunState::secondCopySuggested, false);
  set(Field::shareVessikOffered, &RunState::shareVessikOffered, false);
  set(Field::summary, &RunState::summary, std::optional<RunSummary>{});
  resetRunCounters();
  dropAdvice(AgentTask::handBack);
  dropAdvice(AgentTask::escalate);
  setStage(Stage::plan);
  startPlan(true);
}

void RunModel::leaveRun() {
  cancelPlan();
  if (runStream_) pump_->drop(*runStream_);
  runStream_.reset();
  sleep().release();
  driveUse().setCarrying({});
  startAfterMirror_ = nullptr;  // a job still waiting for a mirror never starts
  state_.thenCarry = false;
  resetRun();
  refreshPresentCards();
}

void RunModel::setOtherCameraName(const std::string& key, const std::string& name) {
  std::map<std::string, std::string> names = state_.otherNames;
  // A blank name gives the camera back its model's name.
  if (name.find_first_not_of(" \t") == std::string::npos)
    names.erase(key);
  else
    names[key] = name;
  setOtherNames(std::move(names));
}

void RunModel::secondCopyLater() {
  if (!state_.secondCopySuggested) return;
  set(Field::secondCopySuggested, &RunState::secondCopySuggested, false);
  if (services_.store) {
    RunHistory history = services_.store->history();
    history.wantsSecondCopy = true;
    services_.store->setHistory(history);
  }
  showToast("Next check in, pick where the second copy goes.");
}

void RunModel::startParityFill() {
  if (!state_.parityFill) return;
  if (state_.stage != Stage::done || state_.catchingUp) return;
  const ParityFill fill = *state_.parityFill;
  set(Field::parityFill, &RunState::parityFill, std::optional<ParityFill>{});
  state_.fillingParity = true;
  catchUp(fill.from, fill.to, fill.missing);
}

void RunModel::revealCard() {
  if (!state_.card || state_.ejected || !services_.desktop) return;
  const std::filesystem::path dcim = state_.card->url / "DCIM";
  std::error_code error;
  services_.desktop->reveal({std::filesystem::is_directory(dcim, error) ? dcim : state_.card->url});
}

}  // namespace vessik::app
