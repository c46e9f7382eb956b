// The carry, catch-up fills and the run's events.
#include <unistd.h>

#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/carry_pace.hpp"
#include "Vessik/runwords/desk_stage.hpp"
#include "Vessik/runwords/progress_text.hpp"
#include "Vessik/runwords/run_facts.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/devices/phone_source.hpp"

namespace vessik::app {

namespace {

// What follows the last "/" (a path's file name), without building a path per engine event.
std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Rethrowing is the way to get at the type behind an exception_ptr, so error must not be null.
// Just an EngineError with the code of stopped() counts as a stop; another engine code or a
// foreign exception gives false.
bool isStop(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EngineError& e) {
    return e.code() == EngineError::stopped().code();
  } catch (...) {
    return false;
  }
}

// The EngineError clause stands first so that its own message is used ahead of a plain what().
// Like isStop(), it needs a non-null error.
std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EngineError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "The engine stopped without saying why.";
  }
}

}  // namespace

// The clock can fire after the model is destroyed; the QPointer is null by then and the action is
// dropped. Actions may therefore capture this without a check of their own.
void RunModel::later(double seconds, std::function<void()> action) {
  clock_.schedule(seconds, [self = QPointer<RunModel>(this), action = std::move(action)] {
    if (self) action();
  });
}

// resetRun() raises checkIns, so the number marks one check-in: scheduled at 4 and fired at 5, the
// carry does not start.
void RunModel::carryLater(double seconds) {
  // A card switched in meanwhile must wait for its own go.
  later(seconds, [this, checkIn = state_.checkIns] {
    if (state_.checkIns == checkIn) carry();
  });
}

// Uses the service's assertion when one is given, otherwise makes one on first use and keeps it,
// so that a hold and its later release reach the same object.
SleepAssertion& RunModel::sleep() {
  if (services_.sleep) return *services_.sleep;
  if (!ownSleep_) ownSleep_ = std::make_unique<SleepAssertion>();
  return *ownSleep_;
}

DriveUse& RunModel::driveUse() {
  return services_.driveUse ? *services_.driveUse : DriveUse::shared();
}

// Starts the copy from the present plan. The tests come before the first change of state, so a
// refused call leaves the plan as it was and carry() can be called again once the obstacle is
// gone.
void RunModel::carry() {
  std::optional<RunRequest> request = makeRunRequest();
  if (!request || !state_.report) return;
  const std::vector<Destination> copies = destinations();
  if (copies.empty()) return;
  // One copy that is not waiting is enough to go on. With copies 1 and 2 and only 2 waiting, copy
  // 1 is live and the carry starts; with both waiting it returns.
  if (state_.preflight) {
    const std::vector<int> waiting = waitingCopies(state_);
    const bool anyLive = std::any_of(copies.begin(), copies.end(), [&](const Destination& d) {
      return std::find(waiting.begin(), waiting.end(), d.copy) == waiting.end();
    });
    if (!anyLive) return;
  }
  if (state_.nameQuestion || dateConflictOf(state_) || clockConflictOf(state_) ||
      waitingForPlacesOf(state_))
    return;

  if (state_.remember) rememberPlan();
  // Two copies fulfil the stored wish for a second one, so it is cleared. The history is read
  // after rememberPlan() has saved, so writing it back keeps the copies just stored.
  if (copies.size() >= 2 && services_.store && services_.store->history().wantsSecondCopy) {
    RunHistory history = services_.store->history();
    history.wantsSecondCopy = false;
    services_.store->setHistory(history);
  }
  // Clears the marks of the previous run but keeps the card, the report and the user's choices,
  // which resetRun() would wipe.
  resetRunCounters();
  dropAdvice(AgentTask::handBack);
  dropAdvice(AgentTask::escalate);
  set(Field::summary, &RunState::summary, std::optional<RunSummary>{});
  set(Field::blockedError, &RunState::blockedError, std::optional<RunProblem>{});
  // The row the run opened for choosing closes: the plan is settled once the carry starts.
  set(Field::openPlanRow, &RunState::openPlanRow, std::optional<PlanRow>{});
  setStage(Stage::carry);
  if (services_.trace && services_.trace->isOn())
    services_.trace->begin(
        "carry", DemoWorker::code,
        "Engine copies each file, reads it back and compares SHA-256 fingerprints.");
  // If the run fails, failOutcome() gives back both this hold and the drive marks set below.
  sleep().hold(state_.phoneName ? "Vessik is backing up an iPhone" : "Vessik is copying a card");
  std::vector<std::filesystem::path> urls;
  for (const Destination& copy : copies) urls.push_back(copy.url);
  driveUse().mark(cameraProfile().name, urls);
  // A new control for each run keeps a stop asked of the last run from ending this one. The wait
  // listener is attached before the job can start, so its first wait is heard too.
  control_ = std::make_shared<RunControl>();
  followWriterWaits(*control_);
  // A stop must also end the iPhone's wait for an unlock.
  if (auto phone = std::dynamic_pointer_cast<PhoneSource>(state_.phone))
    phone->setControl(control_);
  set(Field::catchTotal, &RunState::catchTotal, state_.report->media);
  // The start may come much later, when the mirror has let go of the drives. The request and
  // control are captured by value, so the run uses the plan that was agreed to here.
  startAfterMirror(copies,
                   [this, request = *request, control = control_] { streamRun(request, control); });
}

// Keeps one pending start and tries it at once. A second call replaces the drives and the start of
// the first.
void RunModel::startAfterMirror(std::vector<Destination> drives, std::function<void()> start) {
  mirrorWaitDrives_ = std::move(drives);
  startAfterMirror_ = std::move(start);
  startIfMirrorStopped();
}

// Can be called any number of times: without a pending start it does nothing. It sets no timer, so
// while a drive is busy the start stays stored until another call finds the drive free.
void RunModel::startIfMirrorStopped() {
  if (!startAfterMirror_) return;
  const auto shownWait = [this](std::optional<WriterWait> wait) {
    if (state_.writerWait == wait) return;
    state_.writerWait = std::move(wait);
    updateProgressLine();
  };
  if (state_.stage != Stage::carry) {
    // Left before it began (the card went, the run was closed): nothing is started.
    startAfterMirror_ = nullptr;
    shownWait(std::nullopt);
    return;
  }
  // After a stop the busy mirror is no longer waited for. The start goes ahead and hands the job a
  // control that is already stopped, instead of leaving the run stuck in the carry stage.
  const bool stopped = control_ && control_->stopped();
  const auto busy =
      std::find_if(mirrorWaitDrives_.begin(), mirrorWaitDrives_.end(),
                   [this](const Destination& d) { return driveUse().mirrorBusy(d.url); });
  if (busy != mirrorWaitDrives_.end() && !stopped) {
    shownWait(WriterWait{busy->label, "the mirror"});
    return;
  }
  shownWait(std::nullopt);
  // The member is emptied before the call, so the start cannot run twice, and a new one stored
  // during the call is not wiped afterwards.
  std::exchange(startAfterMirror_, nullptr)();
}

// Forgets a question to the assistant: its task is asked to stop but not waited for, and its facts
// are erased. Shown advice is cleared for handBack and escalate; other tasks have none to clear
// here.
void RunModel::dropAdvice(AgentTask task) {
  if (auto running = adviceTasks_.find(task); running != adviceTasks_.end()) {
    running->second->request_stop();
    adviceTasks_.erase(running);
  }
  state_.askedFacts.erase(task);
  if (task == AgentTask::handBack)
    set(Field::handBackAdvice, &RunState::handBackAdvice, std::optional<AgentAdvice>{});
  if (task == AgentTask::escalate)
    set(Field::escalationAdvice, &RunState::escalationAdvice, std::optional<AgentAdvice>{});
}

// The callback uses this only inside the posted action. The relay drops posts once it is detached,
// so the waiting thread does not touch a model that has gone.
void RunModel::followWriterWaits(RunControl& control) {
  // Told on the job's waiting thread: the state changes on the GUI thread.
  control.onLockWait([relay = relay_, this](const std::optional<LockWait>& wait) {
    relay->post([this, wait] { writerWaitChanged(wait); });
  });
}

// An empty wait means that the lock was obtained, and clears what is shown. An unchanged wait
// returns early, before the progress line is rebuilt.
void RunModel::writerWaitChanged(const std::optional<LockWait>& wait) {
  std::optional<WriterWait> shown;
  if (wait) shown = writerWaitOf(*wait, state_.targets, static_cast<int>(::getpid()), state_.card);
  if (state_.writerWait == shown) return;
  // True when the old wait named a card and the new one does not. Going from a wait for the card
  // to a wait for a drive counts; going from a drive to nothing does not. It must be worked out
  // before writerWait is overwritten below.
  const bool cardFreed =
      state_.writerWait && !state_.writerWait->card.empty() && (!shown || shown->card.empty());
  state_.writerWait = std::move(shown);
  updateProgressLine();
  // The plan was made before another run of the card carried its files: it is counted again.
  if (cardFreed && state_.stage == Stage::carry && !state_.catchingUp) countAgainBesideCarry();
}

// Makes a fresh plan while the copy goes on. The watch is separate from runStream_, so the running
// job keeps its reader, and the report sits in a shared pointer because the event and end
// callbacks both need it.
void RunModel::countAgainBesideCarry() {
  std::optional<RunRequest> request = makeRunRequest();
  if (!request || !services_.jobs) return;
  auto report = std::make_shared<std::optional<PlanReport>>();
  pump_->watch(
      services_.jobs->plan(*request, pump_->waker()),
      [report](const EngineEvent& event) {
        if (event.kind() == EngineEvent::Kind::plan) *report = event.get<EngineEvent::Kind::plan>();
        return true;
      },
      [this, report, checkIn = state_.checkIns](std::exception_ptr error) {
        // The count is used only if it succeeded, a plan event came, the same check-in is still on
        // and the stage is still carry. Otherwise it could replace the report of another card.
        if (error || !*report || checkIn != state_.checkIns || state_.stage != Stage::carry) return;
        set(Field::report, &RunState::report, *report);
      });
}

void RunModel::streamRun(const RunRequest& request, std::shared_ptr<RunControl> control) {
  if (!services_.jobs) return;
  watchRun(services_.jobs->run(request, std::move(control), pump_->waker()));
}

// Feeds one job's events to handle(). During a batch, field notices and the progress line are held
// back, and releaseFileNotices() sends them at its end. A null error needs no action here, because
// the summary event has already dealt with a normal finish.
void RunModel::watchRun(EngineEventStream stream) {
  // The previous job's reader is let go, not dropped: both callers act after it ended.
  runStream_ = pump_->watch(
      std::move(stream),
      [this](const EngineEvent& event) {
        holdingFileNotices_ = true;
        handle(event);
        return true;
      },
      [this](std::exception_ptr error) {
        if (error) failOutcome(error);
      },
      [this] { releaseFileNotices(); });
}

// Copies the missing files from one copy to another, reusing the carry stage. catchingUp is set
// first, because followCarriedCard() and the copyDone event read it to leave the card's report and
// the stage alone.
void RunModel::catchUp(const Destination& from, const Destination& to, int missing) {
  set(Field::catchingUp, &RunState::catchingUp, std::optional<int>{to.copy});
  catchUpFrom_ = from.copy;
  // The old count is put aside and the live one starts from 0, so it runs against missing: with
  // 180 checked and 20 missing, the display goes from 0 to 20, not from 180.
  checkedBeforeCatchUp_ = state_.checked.contains(to.copy) ? state_.checked.at(to.copy) : 0;
  if (auto it = state_.checked.find(to.copy); it == state_.checked.end() || it->second != 0) {
    state_.checked[to.copy] = 0;
    notify(Field::checked);
  }
  set(Field::catchTotal, &RunState::catchTotal, missing);
  set(Field::progress, &RunState::progress, std::optional<ProgressEvent>{});
  // The empty pace keeps the byte marks of the main run out of the catch-up's progress.
  state_.pace = CarryPace{clock_.now(), {}, 0};
  set(Field::parityFill, &RunState::parityFill, std::optional<ParityFill>{});
  setStage(Stage::carry);
  sleep().hold("Vessik is copying missing files");
  driveUse().mark("a catch-up", {to.url});
  control_ = std::make_shared<RunControl>();
  followWriterWaits(*control_);
  startAfterMirror({to}, [this, from, to, control = control_] {
    streamFill(from, to, cameraProfile(), control);
  });
}

void RunModel::streamFill(const Destination& from, const Destination& to,
                          const CameraProfile& profile, std::shared_ptr<RunControl> control) {
  if (!services_.jobs) return;
  watchRun(services_.jobs->fill(from, to, profile, RunRequest::newJobId(), chunkSize,
                                std::move(control), pump_->waker()));
}

void RunModel::handle(const EngineEvent& event) {
  using Kind = EngineEvent::Kind;
  switch (event.kind()) {
    case Kind::preflight:
      set(Field::preflight, &RunState::preflight,
          std::optional<PreflightEvent>{event.get<Kind::preflight>()});
      break;
    case Kind::cardSnapshot:
      set(Field::snapshot, &RunState::snapshot,
          std::optional<CardSnapshotEvent>{event.get<Kind::cardSnapshot>()});
      break;
    case Kind::inventory:
      set(Field::inventory, &RunState::inventory,
          std::optional<InventoryEvent>{event.get<Kind::inventory>()});
      followCarriedCard(event.get<Kind::inventory>().media, std::nullopt);
      break;
    case Kind::file:
      handleFile(event.get<Kind::file>());
      break;
    // Progress is not shown straight from the event. The byte marks are collected in pace, and
    // followPace() works out from them and the checked files what to show.
    case Kind::progress: {
      const ProgressEvent& progress = event.get<Kind::progress>();
      state_.pace.bytesAfter.push_back(progress.bytesDone);
      state_.pace.bytesTotal = progress.bytesTotal;
      followCarriedCard(std::nullopt, progress.bytesTotal);
      break;
    }
    case Kind::retry:
      handleRetry(event.get<Kind::retry>());
      break;
    case Kind::cardCheck:
      set(Field::cardCheck, &RunState::cardCheck,
          std::optional<CardCheckEvent>{event.get<Kind::cardCheck>()});
      break;
    // Storing the engine's own problem here makes failOutcome() keep it: that method writes a
    // problem only when none is set.
    case Kind::error: {
      const ErrorEvent& error = event.get<Kind::error>();
      set(Field::blockedError, &RunState::blockedError,
          std::optional<RunProblem>{RunProblem{error.code, error.message}});
      break;
    }
    case Kind::summary:
      handleSummary(event.get<Kind::summary>());
      break;
    case Kind::copyDone:
      // A catch-up stays in the carry stage. For a full run, checkInStarted is reused as the start
      // of the recount, and handleSummary() measures from it.
      if (!state_.catchingUp) {
        setStage(Stage::recount);
        state_.checkInStarted = clock_.now();
      }
      if (services_.trace && services_.trace->isOn())
        services_.trace->begin("carry", DemoWorker::code,
                               "Engine recounts the card, to prove nothing on it changed.");
      break;
    case Kind::plan:
    case Kind::waitingForDrive:
    case Kind::driveMounted:
    case Kind::paused:
    case Kind::stopped:
      break;
  }
  // While a batch of events is handled, its end updates the line once.
  if (!holdingFileNotices_) updateProgressLine();
}

// The flag falls first, so that changes made from here on are no longer treated as part of the
// batch. Progress is brought up to date before the held fields are announced and the line is
// rebuilt.
void RunModel::releaseFileNotices() {
  holdingFileNotices_ = false;
  followPace();
  // The list is emptied before the loop, so a notice added by a listener goes into a fresh list
  // and does not disturb the one being walked.
  for (Field field : std::exchange(heldNotices_, {})) notify(field);
  updateProgressLine();
}

void RunModel::followPace() {
  set(Field::progress, &RunState::progress,
      checkedProgress(state_.pace, liveChecks(state_).checked, clock_.now()));
}

// Keeps the report in step with a card whose contents changed after planning. An empty argument
// means that the event does not know that figure, so it does not count as a change.
void RunModel::followCarriedCard(std::optional<int> media, std::optional<std::int64_t> bytes) {
  // A catch-up lists a copy, not the card.
  if (!state_.report || state_.catchingUp) return;
  // Asked at every progress event: the report (a path for each undated file) is copied only when
  // the card's count or size moved.
  if ((!media || *media == state_.report->media) && (!bytes || *bytes == state_.report->bytes)) {
    return;
  }
  PlanReport report = *state_.report;
  // What came onto the card (or left it) since the plan listed it is new: no copy saw it.
  if (media && *media != report.media) {
    // With 100 files and 30 to copy, a count of 105 gives 35 to copy and 70 safe. With a count of
    // 20 the sum is -50, held at 0, and all 20 are safe. The old media value is needed here, so it
    // is replaced afterwards.
    report.wouldCopy = std::clamp(report.wouldCopy + (*media - report.media), 0, *media);
    report.media = *media;
    report.alreadySafe = report.media - report.wouldCopy;
  }
  if (bytes && *bytes != report.bytes) {
    // The same difference goes to each copy: a card growing from 1000 to 1200 bytes turns a need
    // of 400 into 600. The result stays between 0 and the card's new size.
    for (auto& [copy, needed] : report.neededBytes)
      needed = std::clamp<std::int64_t>(needed + (*bytes - report.bytes), 0, *bytes);
    report.bytes = *bytes;
  }
  set(Field::report, &RunState::report, std::optional<PlanReport>{std::move(report)});
}

void RunModel::handleFile(const FileEvent& file) {
  switch (file.check) {
    case CopyCheck::ok:
    case CopyCheck::alreadyPresent: {
      // A file that was already there counts as checked just like a new one; the difference
      // decides whether it goes into the new or the kept list.
      const bool isNew = file.check == CopyCheck::ok;
      addChecked(file.copy);
      set(Field::lastChecked, &RunState::lastChecked,
          std::optional<LastChecked>{
              LastChecked{file.copy, lastComponent(file.sourcePath), isNew}});
      // A retry is cleared only by a good check of that same file; another file checking out on
      // the same copy leaves it standing.
      if (auto it = state_.retries.find(file.copy);
          it != state_.retries.end() && it->second.sourcePath == file.sourcePath) {
        state_.retries.erase(it);
        notify(Field::retries);
      }
      if (file.destPath) {
        if (isNew)
          appendNewFile(file.copy, *file.destPath);
        else
          appendKeptFile(file.copy, *file.destPath);
      }
      break;
    }
    case CopyCheck::mismatch: {
      // One path is kept per copy, so a later mismatch replaces the earlier one.
      auto failed = state_.failed;
      failed[file.copy] = file.sourcePath;
      set(Field::failed, &RunState::failed, std::move(failed));
      if (state_.retries.erase(file.copy) > 0) notify(Field::retries);
      break;
    }
    case CopyCheck::driveLost:
      // insert() reports true only the first time, so repeated driveLost events for a copy give a
      // single notice.
      if (state_.lost.insert(file.copy).second) notify(Field::lost);
      break;
    case CopyCheck::waiting:
      break;
  }
}

void RunModel::handleRetry(const RetryEvent& retry) {
  // Compared before the map is replaced below, so the trace gets one step when a file first fails
  // and none for its further attempts.
  auto it = state_.retries.find(retry.copy);
  const bool sameFile = it != state_.retries.end() && it->second.sourcePath == retry.sourcePath;
  if (!sameFile && services_.trace && services_.trace->isOn())
    services_.trace->step(DemoWorker::code, "Fingerprint didn't match on " +
                                                lastComponent(retry.sourcePath) +
                                                ". Engine copies it again.");
  auto retries = state_.retries;
  retries[retry.copy] = retry;
  set(Field::retries, &RunState::retries, std::move(retries));
}

// Ends a job that threw, in one of three ways: a fill returns to done, a stop returns to the plan,
// and anything else blocks the run. The fill is tested first, so stopping a fill does not throw
// the finished run back to its plan.
void RunModel::failOutcome(std::exception_ptr error) {
  sleep().release();
  driveUse().setCarrying({});
  if (state_.fillingParity) {
    // The label is taken now because catchingUp, which names the copy, is cleared just below.
    const std::string label =
        state_.catchingUp ? copyLabel(state_, *state_.catchingUp) : "the copy";
    state_.fillingParity = false;
    set(Field::catchingUp, &RunState::catchingUp, std::optional<int>{});
    setStage(Stage::done);
    showToast("I couldn't finish copying the missing files to " + label + ". Nothing was lost.");
    recheckParity();
    return;
  }
  if (isStop(error)) {
    setStage(Stage::plan);
    const int n = fewestChecked(state_.checked);
    if (n == 0) {
      showToast("Stopped. Nothing was copied.");
      return;
    }
    const std::string label = copyHolding(n, state_.checked, destinations());
    showToast("Stopped. The " + app::countText(state_, n) + " checked so far are safe on " + label +
              ".");
    return;
  }
  if (!state_.blockedError) {
    bool sourceThere = false;
    if (state_.phoneName) {
      auto phone = std::dynamic_pointer_cast<PhoneSource>(state_.phone);
      sourceThere = phone ? !phone->unplugged() : state_.phone && state_.phone->isAvailable();
    } else if (state_.card && services_.volumes) {
      for (const MountedVolume& card : services_.volumes->cards())
        if (card.url == state_.card->url) sourceThere = true;
    }
    // A missing source outweighs what the engine reported, since an unplugged card can show up as
    // any read error. Of the engine's codes, threadsRefused and cardRemoved pass; the rest become
    // runFailed, while the message keeps the engine's words.
    std::string code = sourceThere ? problemOf(error).code : "cardRemoved";
    if (code != "threadsRefused" && code != "cardRemoved") code = "runFailed";
    set(Field::blockedError, &RunState::blockedError,
        std::optional<RunProblem>{RunProblem{code, describe(error)}});
  }
  setStage(Stage::blocked);
}

void RunModel::handleSummary(const RunSummary& summary) {
  if (state_.fillingParity) {
    finishCatchUp(summary);
    return;
  }
  // Noted now because finishRun() runs later, when catchingUp may have changed.
  const bool wasCatchUp = state_.catchingUp.has_value();
  double delay = 0;
  // Keeps the recount on screen for at least 1.1 seconds: a summary 0.4 seconds in waits another
  // 0.7, and one after 3 seconds waits 0.
  if (state_.stage == Stage::recount)
    delay = std::max(
        0.0, 1.1 - (clock_.now().secondsSince1970 - state_.checkInStarted.secondsSince1970));
  // Its own step, so the reader goes back to the stream at once.
  later(0, [this, summary, wasCatchUp, delay] { finishRun(summary, wasCatchUp, delay); });
}

// Closes a fill that succeeded or finished with bad files. The label, the earlier summary and the
// merged one are taken before the catch-up marks are cleared.
void RunModel::finishCatchUp(const RunSummary& summary) {
  const std::string label = state_.catchingUp ? copyLabel(state_, *state_.catchingUp) : "the copy";
  const std::optional<RunSummary> before = state_.summary;
  const RunSummary after = caughtUpSummary(summary);
  state_.fillingParity = false;
  set(Field::catchingUp, &RunState::catchingUp, std::optional<int>{});
  // The fill's own summary is not the run's: only what it changed of the card's result shows.
  if (before && after != *before) {
    set(Field::summary, &RunState::summary, std::optional<RunSummary>{after});
    if (state_.card && services_.shelf &&
        std::holds_alternative<RunVerdict::ClearCard>(after.verdict.value))
      services_.shelf->record(state_.card->url, after, destinations());
    recordCaughtUp(after);
  }
  setStage(Stage::done);
  sleep().release();
  driveUse().setCarrying({});
  // The toast goes by the fill's own summary, not the merged one: this copy can be caught up while
  // the card's overall result is still not clear.
  if (std::holds_alternative<RunVerdict::ClearCard>(summary.verdict.value))
    showToast(label + " is caught up.");
  else
    showToast("Some files didn't check out on " + label + ". Nothing was lost.");
  recheckParity();
}

// Shows one message for 2.4 seconds. The timer compares the text before clearing, so a different
// toast shown in the meantime stays.
void RunModel::showToast(const std::string& text) {
  set(Field::toast, &RunState::toast, std::optional<std::string>{text});
  later(2.4, [this, text] {
    if (state_.toast == text) set(Field::toast, &RunState::toast, std::optional<std::string>{});
  });
}

}  // namespace vessik::app
