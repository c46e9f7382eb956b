/*
 * Drives the comparing and mirroring of two drives and holds the state the view shows. A run goes
 * from pick through comparing to compared, then through copying to done; a failed comparison falls
 * back to pick and a failed copy to compared. The engine works on other threads and reports
 * through relay_, so state_ changes on the GUI thread alone, by way of setters that signal real
 * changes. While copying, the model marks the drives it writes to in the shared DriveUse and
 * pauses whenever another job carries to either of them.
 */
#include "Vessik/mirror/mirror_model.hpp"

#include <unistd.h>

#include <QUuid>
#include <chrono>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/mirror/progress_throttle.hpp"
#include "Vessik/mirrorwords/drive_choices.hpp"
#include "Vessik/mirrorwords/drive_facts.hpp"
#include "Vessik/mirrorwords/plan_left.hpp"
#include "Vessik/run/agent_desk.hpp"
#include "Vessik/runwords/progress_text.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/log.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace vessik::app {

namespace {

// Each key joins a trace_.begin to its later finish, so both ends of a run must use the same one.
const char* const compareKey = "mirror.compare";
const char* const copyKey = "mirror.copy";
const char* const wordsKey = "mirror.words";

// Steady time keeps the progress throttle even when the wall clock is changed during a run.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string joinedReasons(const std::vector<std::string>& reasons) {
  std::string out;
  for (const std::string& reason : reasons) {
    if (!out.empty()) out += "; ";
    out += reason;
  }
  return out;
}

}  // namespace

// The volumes and the store are borrowed, so they must outlive the model. Clock, drive use, sleep
// and background are not set here; the constructor has a fallback for each.
MirrorModel::Services MirrorModel::Services::ofThisComputer(VolumeWatcher& volumes, RunStore& store,
                                                            SetupStore& setup) {
  Services services;
  services.volumes = &volumes;
  services.store = &store;
  services.trace = &DemoTrace::shared();
  services.jobs = EngineJobs::ofThisComputer();
  services.inspector = std::make_shared<DiskInspector>();
  services.desktop = Desktop::ofThisComputer();
  services.assistant = std::make_shared<AgentDesk>(setup);
  services.look = setup.setup().look;
  return services;
}

// The initialisers read services_ because the parameter has already been moved from. ownSleep_ is
// made only when no sleep service was given, and sleep_ then refers to it, so it must be
// initialised first.
MirrorModel::MirrorModel(Services services, QObject* parent)
    : MirrorView(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : Clock::system()),
      trace_(services_.trace ? *services_.trace : DemoTrace::shared()),
      driveUse_(services_.driveUse ? *services_.driveUse : DriveUse::shared()),
      ownSleep_(services_.sleep ? nullptr : std::make_unique<SleepAssertion>()),
      sleep_(services_.sleep ? *services_.sleep : *ownSleep_),
      background_(services_.background ? services_.background : threadPool()),
      relay_(std::make_shared<GuiRelay>(this)) {
  assertGuiThread();
  state_.started = clock_.now();
  // A job that starts carrying to either drive gets its turn at once, not at the next tick.
  connect(&driveUse_, &DriveUse::carryingChanged, this, [this] { giveWay(); });
  // A drive plugged or pulled changes what the cards say of it, and whether it can be copied to.
  if (services_.volumes)
    connect(services_.volumes, &VolumeWatcher::volumesChanged, this, [this] { volumesMoved(); });
  const auto choices = driveChoices();
  // Preselects the first two choices; with fewer, a slot stays empty. They are written straight to
  // state_, so the one stateChanged below stands for both.
  if (!choices.empty()) state_.first = choices[0];
  if (choices.size() > 1) state_.second = choices[1];
  stateChanged(true);
}

MirrorModel::~MirrorModel() {
  // Nothing the work still reports reaches a model that is gone; the work is asked to end.
  relay_->detach();
  // The stop comes before the resume, so a job waiting in a pause wakes to find that it should
  // end.
  wordsStop_.request_stop();
  if (control_) {
    control_->stop();
    control_->resume();
  }
  if (turnTimer_) clock_.cancel(*turnTimer_);
  // DriveUse is shared, so the marks are cleared only if this model set them.
  if (marksDrives_) {
    driveUse_.setMirroring({});
    driveUse_.setMirrorStopped(false);
  }
  // With the relay detached, a pending answer can no longer close its trace entry, so it is closed
  // here.
  if (wordsWithSpeaker_ > 0) trace_.finish(wordsKey, std::nullopt, std::nullopt);
  releaseSleep();
}

// Setting an equal value does nothing, so callers may clear fields freely without causing needless
// signals.
template <class T>
void MirrorModel::assign(T& slot, T value, Field field) {
  if (slot == value) return;
  slot = std::move(value);
  notify(field);
}

// Listeners get the single field first, then the general change; among the fields, only the plan
// passes true to stateChanged.
void MirrorModel::notify(Field field) {
  Q_EMIT fieldChanged(field);
  stateChanged(field == Field::plan);
}

void MirrorModel::setFirst(std::optional<CopyTarget> target) {
  assign(state_.first, std::move(target), Field::first);
}
void MirrorModel::setSecond(std::optional<CopyTarget> target) {
  assign(state_.second, std::move(target), Field::second);
}
void MirrorModel::setThorough(bool thorough) { assign(state_.thorough, thorough, Field::thorough); }
void MirrorModel::setDirection(MirrorDirection direction) {
  assign(state_.direction, direction, Field::direction);
}
void MirrorModel::setShown(bool shown) { assign(state_.shown, shown, Field::shown); }
// The drives are marked after the assignment because markDrives reads the new stage. Every stage
// change must come through here, or the marks in DriveUse would go stale.
void MirrorModel::setStage(MirrorStage stage) {
  assign(state_.stage, stage, Field::stage);
  markDrives();
}

// Marks only the drives that will receive files: if the gaps are all on A, B stays unmarked. In
// any stage but copying the list is empty, which takes earlier marks down.
void MirrorModel::markDrives() {
  std::vector<std::filesystem::path> writes;
  if (state_.stage == MirrorStage::copying)
    if (const std::optional<MirrorPlan> plan = activePlan()) {
      if (!plan->missingOnA.empty()) writes.push_back(plan->a.url);
      if (!plan->missingOnB.empty()) writes.push_back(plan->b.url);
    }
  // With nothing to write and no marks of its own, the model leaves the shared record alone.
  if (writes.empty() && !marksDrives_) return;
  marksDrives_ = !writes.empty();
  driveUse_.setMirroring(writes);
  if (!marksDrives_) driveUse_.setMirrorStopped(false);
}
void MirrorModel::setReading(std::optional<MirrorProgress> reading) {
  assign(state_.reading, std::move(reading), Field::reading);
}
void MirrorModel::setPlan(std::optional<MirrorPlan> plan) {
  assign(state_.plan, std::move(plan), Field::plan);
}
void MirrorModel::setCopying(std::optional<CopyBytes> copying) {
  assign(state_.copying, copying, Field::copying);
}
void MirrorModel::setSummary(std::optional<MirrorSummary> summary) {
  assign(state_.summary, std::move(summary), Field::summary);
}
void MirrorModel::setProblem(std::optional<std::string> problem) {
  assign(state_.problem, std::move(problem), Field::problem);
}
void MirrorModel::setExplanation(std::optional<agent::AgentAnswer> explanation) {
  assign(state_.explanation, std::move(explanation), Field::explanation);
}
void MirrorModel::setWaitingFor(std::optional<std::string> waitingFor) {
  assign(state_.waitingFor, std::move(waitingFor), Field::waitingFor);
}
void MirrorModel::setStopping(bool stopping) { assign(state_.stopping, stopping, Field::stopping); }
// An empty wait clears the shown one. Only the drives actually chosen are handed on for the
// wording.
void MirrorModel::writerWaitChanged(const std::optional<LockWait>& wait) {
  std::vector<CopyTarget> drives;
  for (const auto* drive : {&state_.first, &state_.second})
    if (*drive) drives.push_back(**drive);
  std::optional<WriterWait> shown;
  if (wait) shown = writerWaitOf(*wait, drives, static_cast<int>(::getpid()));
  assign(state_.writerWait, std::move(shown), Field::writerWait);
}

std::vector<CopyTarget> MirrorModel::driveChoices() const {
  // Static empties give the references below something lasting to bind to when a service is
  // absent.
  static const std::vector<SavedCopy> noCopies;
  static const std::vector<MountedVolume> noVolumes;
  const auto& copies = services_.store ? services_.store->history().copies : noCopies;
  const auto& volumes = services_.volumes ? services_.volumes->volumes() : noVolumes;
  const auto drives = services_.volumes ? services_.volumes->drives() : noVolumes;
  return app::driveChoices(copies, volumes, drives);
}

// Drops the results but keeps the chosen drives. Clearing the plan also makes explainGaps discard
// words that arrive later.
void MirrorModel::reset() {
  setStage(MirrorStage::pick);
  setPlan(std::nullopt);
  setSummary(std::nullopt);
  setProblem(std::nullopt);
}

std::string MirrorModel::readingLine() const { return app::readingLine(state_, clock_.now()); }

std::optional<std::int64_t> MirrorModel::freeBytes(const std::filesystem::path& folder) const {
  return services_.inspector ? services_.inspector->freeBytes(folder) : std::nullopt;
}

std::optional<std::int64_t> MirrorModel::totalBytes(const std::filesystem::path& folder) const {
  return services_.inspector ? services_.inspector->totalBytes(folder) : std::nullopt;
}

RoomLine MirrorModel::roomLine(int drive) const {
  return app::roomLine(state_, drive, [this](const auto& folder) { return freeBytes(folder); });
}

// A drive that is known to be gone rules out copying before any free space is asked for.
bool MirrorModel::hasRoom() const {
  if (!sidePresent(1) || !sidePresent(2)) return false;
  return app::hasRoom(state_, [this](const auto& folder) { return freeBytes(folder); });
}

// An unset target or one without a volume UUID also counts as present, so only a volume that can
// be looked up is ever reported missing. Side 1 is the first drive; any other number means the
// second.
bool MirrorModel::sidePresent(int side) const {
  const std::optional<CopyTarget>& target = side == 1 ? state_.first : state_.second;
  // Without a watcher there is nothing to ask: the place counts as here.
  if (!target || !target->volumeUUID || !services_.volumes) return true;
  return services_.volumes->volume(*target->volumeUUID).has_value();
}

void MirrorModel::compare() {
  if (!canCompare()) return;
  // Both drives are copied here, so a later change of selection does not touch the running
  // comparison. The dereferences rely on canCompare to pass only when both are chosen.
  const Destination a{1, state_.first->label, state_.first->url, state_.first->volumeUUID};
  const Destination b{2, state_.second->label, state_.second->url, state_.second->volumeUUID};
  setStage(MirrorStage::comparing);
  setPlan(std::nullopt);
  setSummary(std::nullopt);
  setProblem(std::nullopt);
  setReading(std::nullopt);
  state_.started = clock_.now();
  sleep_.hold(QStringLiteral("Vessik is comparing two drives"));
  trace_.begin(compareKey, DemoWorker::code,
               "Engine compares " + a.label + " and " + b.label +
                   " by content: size, then a sample of each file.");
  control_ = std::make_shared<RunControl>();
  // The job may outlive the model, so it holds its own copies of all it uses. It touches `this`
  // only inside posted closures, which the destructor cuts off by detaching the relay.
  runCounted(
      relay_, {},
      [relay = relay_, jobs = services_.jobs, control = control_, a, b, thorough = state_.thorough,
       this] {
        ProgressThrottle throttle(progressInterval);
        CompareResult result;
        try {
          result = jobs->compare(a, b, thorough, *control, [&](const MirrorProgress& p) {
            // Only readings the throttle lets through are posted, so a fast comparison does not
            // flood the GUI thread.
            if (throttle.pass(p, steadySeconds())) relay->post([this, p] { setReading(p); });
          });
        } catch (...) {
          // The exception is carried across as a value and thrown again in compareFinished, where
          // it is put into words.
          result = std::current_exception();
        }
        relay->post([this, result = std::move(result), a, b] { compareFinished(result, a, b); });
      });
}

void MirrorModel::compareFinished(const CompareResult& result, const Destination& a,
                                  const Destination& b) {
  // These three apply to success and failure alike, so they come before the branch.
  setReading(std::nullopt);
  setStopping(false);
  releaseSleep();
  if (const auto* error = std::get_if<std::exception_ptr>(&result)) {
    trace_.finish(compareKey, std::nullopt, std::nullopt);
    std::string problem = "I couldn't read both drives.";
    try {
      std::rethrow_exception(*error);
    } catch (const EngineError& engineError) {
      // A stop gets its own wording, other engine errors use their message, and any other
      // exception keeps the general sentence above.
      problem = engineError.kind() == EngineError::Case::stopped
                    ? "Stopped. What I read is saved, so comparing again picks up faster."
                    : engineError.message();
    } catch (...) {
    }
    setProblem(problem);
    setStage(MirrorStage::pick);
    return;
  }
  const MirrorPlan& plan = std::get<MirrorPlan>(result);
  trace_.finish(compareKey, DemoWorker::code, comparedTrace(plan));
  setPlan(plan);
  // A new comparison starts again with both directions, whatever was picked for the last one.
  setDirection(MirrorDirection::both);
  setStage(MirrorStage::compared);
  explainGaps(plan);
  // The body is built from state_, so this comes after the plan, direction and stage are set.
  notifyUser("Compared " + a.label + " and " + b.label, comparedBody(state_));
}

// Shows an explanation made by rules at once and replaces it when the agent answers, so the user
// has text during the wait. A plan without gaps gets none.
void MirrorModel::explainGaps(const MirrorPlan& plan) {
  setExplanation(std::nullopt);
  if (plan.isInStep()) return;
  const agent::MirrorFacts facts = mirrorFacts(plan);
  setExplanation(agent::AgentAnswer{facts.rulesText(), agent::AdviceSource::rules, {}});
  std::optional<std::string> speaker;
  // Without an assistant this default agent is still asked; there is just no speaker, so nothing
  // is traced.
  agent::VessikAgent agent;
  if (services_.assistant) {
    agent = services_.assistant->agent();
    speaker = services_.assistant->brainName();
  }
  if (speaker && trace_.isOn()) {
    trace_.begin(wordsKey, DemoWorker::agent,
                 *speaker + " explains the gaps from the comparison's facts.");
  }
  // Raised here and lowered when the answer is handled, both on the GUI thread. Above zero, it
  // tells the destructor that an answer is still due.
  if (speaker) ++wordsWithSpeaker_;
  // The stop token lets the destructor ask a pending request to end.
  runCounted(relay_, background_,
             [relay = relay_, agent, facts, plan, speaker, stop = wordsStop_.get_token(), this] {
               agent::AgentAnswer answer = agent.mirrorWords(facts, stop);
               if (!answer.rejected.empty())
                 logLine("mirror words: " + joinedReasons(answer.rejected));
               relay->post([this, answer = std::move(answer), plan, speaker] {
                 if (speaker) {
                   --wordsWithSpeaker_;
                   const auto [worker, text] = DemoTrace::guardMoment(
                       answer.source == agent::AdviceSource::model ? WordsSource::model
                                                                   : WordsSource::rules,
                       answer.rejected);
                   trace_.finish(wordsKey, worker, text);
                 }
                 // A newer comparison or a reset wins over late words.
                 if (state_.plan == plan) setExplanation(answer);
               });
             });
}

// Returns without a message when there is no plan, nothing is missing or there is no room.
void MirrorModel::copy() {
  const auto active = activePlan();
  if (!active || active->isInStep()) return;
  if (!hasRoom()) return;
  // The stage is set before giveWay is called below, which does nothing unless the stage is
  // copying.
  setStage(MirrorStage::copying);
  setProblem(std::nullopt);
  // The total covers both directions: with 300 bytes missing on A and 200 on B, it starts at 0 of
  // 500.
  setCopying(CopyBytes{0, active->bytesMissingOnA() + active->bytesMissingOnB()});
  sleep_.hold(QStringLiteral("Vessik is mirroring two drives"));
  trace_.begin(copyKey, DemoWorker::code,
               "Engine copies only the gaps and checks each copy's SHA-256. Nothing is deleted.");
  // Each run gets a new control, so a stop or pause from the last one does not carry over. It must
  // exist before giveWay, which may pause it.
  control_ = std::make_shared<RunControl>();
  // Told on the job's thread once it has stopped for a pause, with what it placed on record.
  control_->onPauseReached([relay = relay_, control = control_.get(), this](bool) {
    // The raw pointer serves only to be compared with the current control. A shared one would make
    // the control own itself through its own callback.
    relay->post([this, control] { pauseReachedChanged(control); });
  });
  // Paused before the first file when another job carries to either drive already.
  giveWay();
  // Told on the job's waiting thread: the state changes on the GUI thread.
  control_->onLockWait([relay = relay_, this](const std::optional<LockWait>& wait) {
    relay->post([this, wait] { writerWaitChanged(wait); });
  });
  startTurnTimer();
  runCounted(
      relay_, {},
      [relay = relay_, jobs = services_.jobs, control = control_, plan = *active, this] {
        CopyResult result;
        // The files placed so far, by the copy that received them: an early end leaves them out of
        // the plan so copying again carries each file once.
        std::set<std::string> placedOnA, placedOnB;
        try {
          result = jobs->mirror(
              plan, RunRequest::newJobId(), chunkSize, *control, [&](const EngineEvent& event) {
                using Kind = EngineEvent::Kind;
                if (event.kind() == Kind::progress) {
                  const auto& progress = event.get<Kind::progress>();
                  const CopyBytes bytes{progress.bytesDone, progress.bytesTotal};
                  relay->post([this, bytes] {
                    // Bytes that arrive once the stage has moved on are dropped, so the bar is not
                    // brought back.
                    if (state_.stage == MirrorStage::copying) setCopying(bytes);
                  });
                } else if (event.kind() == Kind::file) {
                  const auto& file = event.get<Kind::file>();
                  // A file that failed its check is not counted as placed, so it stays in the plan
                  // for the next try.
                  if (file.check != CopyCheck::ok) return;
                  (file.copy == 1 ? placedOnA : placedOnB).insert(file.sourcePath);
                }
              });
        } catch (...) {
          result = std::current_exception();
        }
        relay->post(
            [this, result = std::move(result), placedOnA = std::move(placedOnA),
             placedOnB = std::move(placedOnB)] { copyFinished(result, placedOnA, placedOnB); });
      });
}

void MirrorModel::copyFinished(const CopyResult& result, const std::set<std::string>& placedOnA,
                               const std::set<std::string>& placedOnB) {
  setStopping(false);
  // Cleared here as well, so a run that ends during a wait for another writer does not leave the
  // wait on show.
  assign(state_.writerWait, std::optional<WriterWait>{}, Field::writerWait);
  releaseSleep();
  setCopying(std::nullopt);
  if (const auto* error = std::get_if<std::exception_ptr>(&result)) {
    trace_.finish(copyKey, std::nullopt, std::nullopt);
    std::string problem = "I couldn't finish. Nothing was lost.";
    try {
      std::rethrow_exception(*error);
    } catch (const EngineError& engineError) {
      problem = engineError.message();
    } catch (...) {
    }
    setProblem(problem);
    // Back to compared, not pick, so the rest can be copied without another comparison.
    setStage(MirrorStage::compared);
    if (state_.plan) {
      // If 5 files were missing on A and 2 were placed before the end, the new plan lists the
      // other 3.
      MirrorPlan left = planLeft(*state_.plan, placedOnA, placedOnB);
      // If nothing was placed, the plan and its explanation stay, and the agent is not asked
      // again.
      if (left != *state_.plan) {
        setPlan(left);
        explainGaps(left);
      }
    }
    return;
  }
  // The summary is set first because the notification below reads it from state_.
  setSummary(std::get<MirrorSummary>(result));
  setStage(MirrorStage::done);
  trace_.finish(copyKey, DemoWorker::code, resultLine());
  notifyUser(state_.summary->isClean() ? "Mirror done" : "Mirror needs another go", resultLine());
}

// Only asks for the end: the stage changes when the job reports back, and that clears stopping.
// The resume follows the stop so that a paused job wakes up to end, not to copy on.
void MirrorModel::stop() {
  setStopping(true);
  if (control_) {
    control_->stop();
    control_->resume();
  }
}

void MirrorModel::startTurnTimer() {
  // A tick left over from an earlier copy is cancelled, so only one chain of ticks runs.
  if (turnTimer_) clock_.cancel(*turnTimer_);
  turnTimer_ = clock_.schedule(turnSeconds, [this] { turnTick(); });
}

void MirrorModel::turnTick() {
  // This timer has fired, so its id is forgotten before anything could try to cancel it.
  turnTimer_.reset();
  // The chain ends here, since no new tick is scheduled once copying is over.
  if (state_.stage != MirrorStage::copying || !state_.plan) {
    setWaitingFor(std::nullopt);
    return;
  }
  giveWay();
  turnTimer_ = clock_.schedule(turnSeconds, [this] { turnTick(); });
}

// Acts only when the wait begins or ends, so the turn timer and carryingChanged can both call it
// at will. The drive of side A is asked first. If the carrier changes during a wait, the name
// first shown stays.
void MirrorModel::giveWay() {
  if (state_.stage != MirrorStage::copying || !state_.plan) return;
  auto carrier = driveUse_.carrier(state_.plan->a.url);
  if (!carrier) carrier = driveUse_.carrier(state_.plan->b.url);
  if (!carrier) {
    if (state_.waitingFor) {
      setWaitingFor(std::nullopt);
      // The stopped mark is taken down before the resume, so DriveUse does not call the mirror
      // stopped while it is writing again.
      driveUse_.setMirrorStopped(false);
      if (control_) control_->resume();
    }
  } else if (!state_.waitingFor) {
    setWaitingFor(*carrier);
    if (control_) control_->pause();
    // Still in the wait of the last turn (resumed and paused again before it woke): stopped as it
    // was, with nothing placed since.
    if (control_) pauseReachedChanged(control_.get());
  }
}

// A report posted by an earlier run's control is ignored. The mirror counts as stopped only while
// it is copying, waiting for a carrier and has really reached the pause; asking for a pause is not
// enough.
void MirrorModel::pauseReachedChanged(const RunControl* control) {
  if (!control_ || control != control_.get()) return;
  driveUse_.setMirrorStopped(state_.stage == MirrorStage::copying && state_.waitingFor &&
                             control_->pauseReached());
}

void MirrorModel::notifyUser(const std::string& title, const std::string& body) {
  if (!services_.desktop) return;
  // No notification when the user is already looking at this view in the active app.
  if (state_.shown && services_.desktop->appActive()) return;
  const std::string id =
      "mirror-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  services_.desktop->post({id, title, body, true});
}

// The check lets the destructor call this after a finished run has already released the hold.
void MirrorModel::releaseSleep() {
  if (sleep_.held()) sleep_.release();
}

}  // namespace vessik::app
