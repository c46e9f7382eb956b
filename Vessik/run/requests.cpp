// The run request built from the model's choices, and planning it off the GUI thread.
#include <QLocale>
#include <QTimeZone>
#include <set>
#include <string>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/plan_column.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/new_thread.hpp"

namespace vessik::app {

// Thin member over the free function of the same name; the qualified call is needed, since an
// unqualified one would find this method again.
std::vector<Destination> RunModel::destinations() const {
  return vessik::app::destinations(state_);
}

namespace {
// Strips spaces and tabs from both ends and leaves inner ones, so "  a b " gives "a b". Text of
// blanks alone must return early: without a first position there is nothing for substr to start
// from.
std::string trimmedBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

// Built anew from the state at each call, so the plan, the folder profiles and the review list's
// name all follow the latest edits. The asShot layout takes no prefix, whatever the state still
// holds.
CameraProfile RunModel::cameraProfile() const {
  std::string prefix;
  if (state_.layout != FolderLayout::asShot) {
    prefix = trimmedBlanks(state_.prefix);
    // A trimmed prefix "IMG" becomes "IMG_", while a blank one stays empty rather than turning
    // into a lone "_".
    if (!prefix.empty()) prefix += "_";
  }
  std::string name = state_.cameraName;
  // The trim only tests here. A blank name falls back to the camera's own, or to "Camera" without
  // one, but a name with other characters goes on as typed, outer blanks included.
  if (trimmedBlanks(name).empty()) name = state_.camera ? state_.camera->displayName() : "Camera";
  return CameraProfile(name, prefix, pattern(state_.layout, state_.monthStyle),
                       trimmedBlanks(state_.shootTag),
                       state_.camera ? state_.camera->preset : CameraPreset::other());
}

// Adds at most one target: the first mounted drive whose path is not in use yet, and only while
// fewer than two are chosen. With no free drive the count still becomes 2 and the copies open for
// editing.
void RunModel::prepareSecondCopy() {
  if (state_.targets.size() < 2 && services_.volumes) {
    std::set<std::string> used;
    for (const CopyTarget& target : state_.targets) used.insert(target.url.string());
    for (const MountedVolume& drive : services_.volumes->drives()) {
      if (used.count(drive.url.string())) continue;
      std::vector<CopyTarget> targets = state_.targets;
      targets.push_back(CopyTarget{drive.name, drive.url, drive.uuid, drive.name, ""});
      set(Field::targets, &RunState::targets, std::move(targets));
      break;
    }
  }
  // This may start planAfterEdit, and startPlan builds its request at once even when the launch
  // waits. The added target therefore has to be in the state before this call.
  setCopyCount(2);
  set(Field::editingCopies, &RunState::editingCopies, true);
  set(Field::copiesSaved, &RunState::copiesSaved, false);
  set(Field::userChoseTargets, &RunState::userChoseTargets, true);
}

// A name stored under the camera's id is handed over as given; without one, otherCameraName gets
// nullopt and picks the name itself.
std::string RunModel::folderCameraName(const FolderCamera& other) const {
  const auto it = state_.otherNames.find(other.id());
  return otherCameraName(
      it == state_.otherNames.end() ? std::nullopt : std::optional<std::string>{it->second}, other);
}

// Keyed by folder, not by camera: a camera with two folders gives two entries with the same
// profile. Prefix, pattern and shoot tag come from the main camera, and only name and preset
// differ. Empty when no camera is known.
std::map<std::string, CameraProfile> RunModel::folderProfiles() const {
  std::map<std::string, CameraProfile> profiles;
  if (!state_.camera) return profiles;
  const CameraProfile main = cameraProfile();
  for (const FolderCamera& other : state_.camera->others) {
    CameraProfile profile = main;
    profile.name = folderCameraName(other);
    profile.preset = other.preset;
    // A folder listed under two cameras ends with the later one's profile.
    for (const std::string& folder : other.folders) profiles.insert_or_assign(folder, profile);
  }
  return profiles;
}

// Takes a full copy of the choices, which startPlan can hold through its pause. Gives nullopt when
// there is neither card nor phone, and each call carries a new job id.
std::optional<RunRequest> RunModel::makeRunRequest() const {
  if (!state_.card && !state_.phone) return std::nullopt;
  // A card goes before a phone when both are set. A phone alone has no folder of its own here, so
  // the temporary directory fills the path and the phone travels in request.device.
  const std::filesystem::path source =
      state_.card ? state_.card->url : std::filesystem::temp_directory_path();
  const std::vector<Destination> copies = destinations();
  RunRequest request(source, copies, static_cast<int>(destinations().size()), cameraProfile(),
                     RunRequest::newJobId(), chunkSize, QTimeZone::systemTimeZoneId().toStdString(),
                     state_.fallbackDate, state_.clockDate);
  request.device = state_.phone;
  if (services_.store) request.placeNames = services_.store->history().placeNames;
  request.folderProfiles = folderProfiles();
  request.allowLowSpaceOnThisMac = state_.allowLowSpaceOnThisMac;
  request.monthLocale = QLocale().name().toStdString();
  return request;
}

// Builds the request now and launches it either at once or after planPauseSeconds. Each call
// cancels the one before, so five quick edits end in one plan, made from the fifth. Outside the
// checkIn and plan stages it does nothing.
void RunModel::startPlan(bool now) {
  if (state_.stage != Stage::checkIn && state_.stage != Stage::plan) return;
  std::optional<RunRequest> request = makeRunRequest();
  if (!request) return;
  // The number marks everything this plan sends back. If plan 4 is running and an edit raises the
  // number to 5, a late event or end of plan 4 no longer matches and is ignored.
  const int generation = ++state_.planGeneration;
  cancelPlan();
  request->destinations = destinations();
  const CopyTarget here = CopyTarget::thisComputer();
  for (const Destination& copy : request->destinations) {
    // Only this computer's own folder is created. Making the others could leave a folder at the
    // path of a drive that is away. The comparison is on normalised text, so "/a/./b" equals
    // "/a/b".
    if (copy.url.lexically_normal() != here.url.lexically_normal()) continue;
    std::error_code ignored;  // the engine's preflight reports a copy it cannot write
    std::filesystem::create_directories(here.url, ignored);
  }
  set(Field::planning, &RunState::planning, true);
  // What stopped the last plan is told again by this one, or not at all.
  set(Field::blockedError, &RunState::blockedError, std::optional<RunProblem>{});
  if (services_.trace && services_.trace->isOn())
    services_.trace->begin(
        "plan", DemoWorker::code,
        "Engine plans: lists every file, checks room, finds what's already safe.");
  if (now) {
    launchPlan(generation, std::move(*request));
    return;
  }
  planTicket_ = clock_.schedule(planPauseSeconds, [this, generation, r = std::move(*request)] {
    // The ticket has fired, so it is forgotten before the launch; cancelPlan would otherwise try
    // to cancel it later.
    planTicket_.reset();
    launchPlan(generation, r);
  });
}

void RunModel::planAfterEdit() { startPlan(false); }

// Covers both phases of a plan: one still waiting for its pause and one already streaming. Calling
// it with neither is harmless. The planning flag is left to the caller.
void RunModel::cancelPlan() {
  if (planTicket_) clock_.cancel(*planTicket_);
  planTicket_.reset();
  if (planStream_) pump_->drop(*planStream_);
  planStream_.reset();
}

void RunModel::launchPlan(int generation, RunRequest request) {
  // Checked again because a launch may come from the pause, when a newer plan could have taken
  // over.
  if (generation != state_.planGeneration || !services_.jobs) return;
  // planEnded reads this flag, so it must start false for each plan, or an earlier plan's error
  // would hide a new failure.
  planSawError_ = false;
  EngineEventStream stream = services_.jobs->plan(request, pump_->waker());
  planStream_ = pump_->watch(
      std::move(stream),
      [this, generation](const EngineEvent& event) { return planEvent(generation, event); },
      [this, generation](std::exception_ptr error) { planEnded(generation, error); });
}

// Stores each result as it arrives, so the desk can show parts of the plan before its end. Returns
// false just for an event of an older plan; kinds it does not store still refresh the progress
// line and return true.
bool RunModel::planEvent(int generation, const EngineEvent& event) {
  if (generation != state_.planGeneration) return false;
  switch (event.kind()) {
    case EngineEvent::Kind::preflight:
      set(Field::preflight, &RunState::preflight,
          std::optional<PreflightEvent>{event.get<EngineEvent::Kind::preflight>()});
      break;
    case EngineEvent::Kind::cardSnapshot:
      set(Field::snapshot, &RunState::snapshot,
          std::optional<CardSnapshotEvent>{event.get<EngineEvent::Kind::cardSnapshot>()});
      break;
    case EngineEvent::Kind::inventory:
      set(Field::inventory, &RunState::inventory,
          std::optional<InventoryEvent>{event.get<EngineEvent::Kind::inventory>()});
      break;
    case EngineEvent::Kind::plan:
      set(Field::report, &RunState::report,
          std::optional<PlanReport>{event.get<EngineEvent::Kind::plan>()});
      break;
    case EngineEvent::Kind::error: {
      const ErrorEvent& error = event.get<EngineEvent::Kind::error>();
      // Keeps the engine's own code and message: planEnded will not replace them with the
      // exception that may follow.
      planSawError_ = true;
      set(Field::blockedError, &RunState::blockedError,
          std::optional<RunProblem>{RunProblem{error.code, error.message}});
      break;
    }
    default:
      break;
  }
  updateProgressLine();
  return true;
}

// The error is null when the plan ended normally. Advice and autopilot come last, after the
// planning flag, the blocking problem and the open row are settled, since they act on that state.
void RunModel::planEnded(int generation, std::exception_ptr error) {
  if (generation != state_.planGeneration) return;
  planStream_.reset();
  set(Field::planning, &RunState::planning, false);
  if (services_.trace && services_.trace->isOn()) {
    if (!state_.report)
      services_.trace->settle("plan");
    else
      services_.trace->finish("plan", DemoWorker::code,
                              "Plan ready: " + groupedInteger(state_.report->wouldCopy) +
                                  " to copy, " + groupedInteger(state_.report->alreadySafe) +
                                  " already safe. Every number is the engine's.");
  }
  // A plan that throws without telling why first (a card that cannot be listed) must still
  // say so, or the desk would read the card for ever.
  if (error && !planSawError_)
    set(Field::blockedError, &RunState::blockedError, std::optional<RunProblem>{problemOf(error)});
  // A copy the engine refused is changed where copies are chosen: that row opens under the words.
  static const std::set<std::string> copyProblems = {
      "destinationOnCard", "notWritable", "noDestinations", "sameFolder", "copyInsideCopy"};
  // With no report, "notWritable" opens the row for the copies, while "runFailed" does not, as
  // choosing another copy would not answer it.
  if (!state_.report && state_.blockedError && copyProblems.count(state_.blockedError->code))
    set(Field::openPlanRow, &RunState::openPlanRow, std::optional<PlanRow>{PlanRow::to});
  askAdvice(AgentTask::plan);
  askAdvice(AgentTask::escalate);
  continueAutopilot();
}

// Sorts an exception by rethrowing it. The pointer must not be null, which planEnded tests first.
// EngineError comes first so that its own code is kept instead of a general one.
RunProblem problemOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EngineError& e) {
    return {e.code(), e.message()};
  } catch (const std::exception& e) {
    return {isThreadRefusal(e) ? "threadsRefused" : "runFailed", e.what()};
  } catch (...) {
    return {"runFailed", "The engine stopped without saying why."};
  }
}

}  // namespace vessik::app
