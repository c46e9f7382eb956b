// The Tidier's work: check-in, re-plan, carry, undo, pause and stop, each job on a thread of its
// own, and the finishes that bring the outcomes back.

#include <QDir>
#include <QUuid>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/tidy/check_in_words.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/planning.hpp"
#include "engine/tidy/tidy_scan.hpp"

namespace vessik::app {

/// Holds a job's thread after a report until the Tidier has stored it (lockstep).
struct Tidier::Gate {
  // Guards the two counters and the closed flag, which the job's thread and the Tidier's side both
  // touch.
  std::mutex mutex;
  // Signalled when a report has been stored and when the gate closes.
  std::condition_variable moved;
  // Number of the latest report sent; the first report is 1, so a stored count of 0 means none has
  // arrived.
  long sent = 0;
  long stored = 0;
  // Set once by the destructor and never cleared; it ends the wait whatever the counters say.
  bool closed = false;
};

// The relay is detached before anything else, since the closures posted through it hold a plain
// pointer to this object. Only then are the waiting threads let go.
Tidier::~Tidier() {
  relay_->detach();
  // A job waiting for its report to be stored must not wait for a Tidier that is gone.
  for (const auto& weak : gates_) {
    // The list holds weak pointers, so a gate whose job has already ended is simply skipped.
    if (auto gate = weak.lock()) {
      // Closing under the lock keeps a thread from missing the signal between testing its
      // condition and going to sleep.
      std::lock_guard lock(gate->mutex);
      gate->closed = true;
      gate->moved.notify_all();
    }
  }
}

// Runs work off the calling thread and posts each report, then the outcome, back through the
// relay, so onReport and finish can touch the fields without locks. An empty onReport means the
// job sends no reports. Only the posted closures use the Tidier; work itself must live on what it
// captured.
template <class Result>
void Tidier::startJob(const char* kind, int generation,
                      std::function<Result(const TidyProgressFn&)> work,
                      std::function<void(const TidyProgress&)> onReport,
                      std::function<void(Outcome<Result>)> finish) {
  std::shared_ptr<Gate> gate;
  if (onReport) {
    reports_ = 0;
    if (services_.lockstep) {
      // Gates of ended jobs are cleared out here, or the list would grow with each job that
      // reports.
      std::erase_if(gates_, [](const std::weak_ptr<Gate>& weak) { return weak.expired(); });
      gate = std::make_shared<Gate>();
      gates_.push_back(gate);
    }
  }
  // Emitted before the thread starts, so listeners hear of the job before its first report or its
  // outcome.
  Q_EMIT jobStarted(kind, generation);
  // The job uses its own copy of the relay, so its thread need not read a field of a Tidier that
  // may be gone by then.
  auto relay = relay_;
  runCounted(relay_, {},
             [this, relay, gate, before = services_.beforeJob, kind = std::string(kind), generation,
              work = std::move(work), onReport = std::move(onReport), finish = std::move(finish)] {
               TidyProgressFn sink;
               if (onReport) {
                 // The sink captures by reference what belongs to this running closure, so work
                 // may call it only until it returns and must not keep it.
                 sink = [&](const TidyProgress& progress) {
                   long number = 0;
                   if (gate) {
                     std::lock_guard lock(gate->mutex);
                     number = ++gate->sent;
                   }
                   // This closure runs later, so it takes copies: the progress it was handed may
                   // have changed or ended by then.
                   relay->post([this, progress, onReport, gate, number] {
                     onReport(progress);
                     ++reports_;
                     Q_EMIT reported();
                     if (gate) {
                       std::lock_guard lock(gate->mutex);
                       gate->stored = number;
                       gate->moved.notify_all();
                     }
                   });
                   // Without a gate the job goes straight on and several reports may be queued at
                   // once.
                   if (gate) {
                     std::unique_lock lock(gate->mutex);
                     // Report 3 waits until stored has reached 3 or the gate is closed. The
                     // condition is tested again at each wake, so an early signal does no harm.
                     gate->moved.wait(lock, [&] { return gate->closed || gate->stored >= number; });
                   }
                 };
               }
               Outcome<Result> outcome;
               try {
                 // Inside the try, so a hook that throws fails the job the same way as the work
                 // would.
                 if (before) before(kind, generation);
                 outcome.value = work(sink);
               } catch (const std::exception& error) {
                 // The engine's errors carry their sentence as what().
                 outcome.failure = error.what();
               } catch (...) {
                 outcome.failure = "Something went wrong.";
               }
               // Posted on success and failure alike, so each finish must look at outcome.value
               // before using it. The closure is mutable because it moves the outcome out.
               relay->post([finish, outcome = std::move(outcome)]() mutable {
                 finish(std::move(outcome));
               });
             });
}

// ---- Check-in and plans -----------------------------------------------------------------------

void Tidier::chooseFolder() {
  Desktop::FolderQuestion question;
  question.accept = "Tidy";
  question.message =
      "Pick a drive or folder. Vessik looks first and shows you the plan. Nothing moves until you "
      "say so.";
  // The question opens at the first root that is a directory right now, else at the home folder.
  // The error_code form makes an unreadable root count as "no" instead of throwing.
  for (const std::filesystem::path& root : services_.mounts->roots()) {
    std::error_code error;
    if (std::filesystem::is_directory(root, error)) {
      question.start = root;
      break;
    }
  }
  if (!question.start) question.start = std::filesystem::path(QDir::homePath().toStdString());
  // No answer means the question was cancelled, and nothing changes.
  if (auto folder = services_.desktop->askFolder(question)) checkIn(*folder);
}

// Clears what belonged to the previous folder, then starts the scan; checkInFinished takes over
// from there with the first plan.
void Tidier::checkIn(const std::filesystem::path& folder) {
  assertGuiThread();
  // While busy the new folder is ignored and the screen is only brought forward, so the running
  // job keeps its state and its control.
  if (isBusy()) {
    if (show) show();
    return;
  }
  state_.sourceName = services_.displayName(folder);
  if (services_.volumeFacts) {
    const TidyServices::VolumeFacts facts = services_.volumeFacts(folder);
    volumeLine_ = volumeLine(facts.name, facts.format, facts.freeBytes);
  }
  set(Field::source, &TidyState::source, std::optional<std::filesystem::path>(folder));
  set(Field::stage, &TidyState::stage, Stage::checkIn);
  set(Field::scan, &TidyState::scan, Shared<TidyScan>());
  set(Field::plan, &TidyState::plan, Shared<TidyPlan>());
  set(Field::summary, &TidyState::summary, std::optional<TidySummary>());
  set(Field::undoneCount, &TidyState::undoneCount, std::optional<int>());
  set(Field::problem, &TidyState::problem, std::optional<std::string>());
  set(Field::reading, &TidyState::reading, std::optional<TidyProgress>());
  // From here on the setters find the scan already empty and the stage at checkIn, so any replan()
  // they lead to returns at once.
  state_.refinesOpen = 0;
  setRefining(std::nullopt);
  setUndated(std::nullopt);
  setPrefixes({});
  setKeepNames(false);
  setMode(TidyMode::copy);
  setTarget(std::nullopt);
  // The old folder's plan may still be on its way: it must not land on this one.
  currentPlan_->store(++planGeneration_);
  Q_EMIT planGenerationChanged();
  set(Field::planning, &TidyState::planning, false);
  if (show) show();
  // Each run gets a fresh control, so a stop given to an earlier one cannot end this one. pause(),
  // resume() and stop() reach the job through this shared object.
  control_ = std::make_shared<RunControl>();
  holdSleep("Vessik is looking inside a folder");
  // The work captures its services and the control by value and never reads the Tidier, which
  // stays with the GUI thread.
  startJob<TidyScan>(
      "scan", ++jobNumber_,
      [folder, control = control_, dates = services_.dates,
       volumes = services_.volumes](const TidyProgressFn& progress) {
        // The drive's identity rides with the scan into the plan that Apply carries out.
        return Tidy::scan(folder, *dates, *control, progress, volumes.get());
      },
      [this](const TidyProgress& progress) {
        set(Field::reading, &TidyState::reading, std::optional<TidyProgress>(progress));
      },
      [this, folder](Outcome<TidyScan> outcome) { checkInFinished(std::move(outcome), folder); });
}

void Tidier::checkInFinished(Outcome<TidyScan> outcome, const std::filesystem::path& folder) {
  (void)folder;
  // Released before the outcome is looked at, so a failed scan does not leave the computer held
  // awake.
  releaseSleep();
  if (!outcome.value) {
    set(Field::stage, &TidyState::stage, Stage::idle);
    set(Field::problem, &TidyState::problem, std::optional<std::string>(outcome.failure));
    return;
  }
  auto scan = std::make_shared<const TidyScan>(std::move(*outcome.value));
  set(Field::scan, &TidyState::scan, Shared<TidyScan>(scan));
  // Straight into the fields: the one re-plan below covers them.
  set(Field::target, &TidyState::target,
      std::optional<std::filesystem::path>(
          Tidy::defaultTarget(*scan, *services_.mounts, services_.picturesFolder)));
  // Has to run once the target is set and before replan(), which hands targetVolume_ to the plan's
  // job.
  takeTargetVolume();
  set(Field::stage, &TidyState::stage, Stage::plan);
  // With no undated files the choice is settled here; otherwise it stays unset, as checkIn() left
  // it.
  if (scan->undatedFiles().empty())
    set(Field::undated, &TidyState::undated,
        std::optional<TidyOptions::Undated>(TidyOptions::Undated::folder));
  // Last on purpose: replan() does nothing unless the scan is there and the stage is plan.
  replan();
}

void Tidier::startOver() {
  assertGuiThread();
  if (isBusy()) return;
  set(Field::stage, &TidyState::stage, Stage::idle);
  state_.sourceName.clear();
  volumeLine_.clear();
  set(Field::source, &TidyState::source, std::optional<std::filesystem::path>());
  set(Field::scan, &TidyState::scan, Shared<TidyScan>());
  set(Field::plan, &TidyState::plan, Shared<TidyPlan>());
  set(Field::summary, &TidyState::summary, std::optional<TidySummary>());
  state_.refinesOpen = 0;
  setRefining(std::nullopt);
  // A plan still on its way belongs to the folder just left.
  currentPlan_->store(++planGeneration_);
  Q_EMIT planGenerationChanged();
  set(Field::planning, &TidyState::planning, false);
}

// Asks for a new plan under a new generation number and leaves older jobs to fall away. If 5 is
// asked for while 4 waits, job 4 sees 5 in currentPlan_ and gives up; if 4 was already computing,
// planFinished() drops its result.
void Tidier::replan() {
  assertGuiThread();
  if (!state_.scan || state_.stage != Stage::plan) return;
  const int generation = ++planGeneration_;
  // planGeneration_ is compared in the finishes, while currentPlan_ is the copy of it that the job
  // threads read.
  currentPlan_->store(generation);
  Q_EMIT planGenerationChanged();
  set(Field::planning, &TidyState::planning, true);
  startJob<TidyPlan>(
      "plan", generation,
      [scan = state_.scan.value, target = state_.target, targetVolume = targetVolume_,
       options = options(), mounts = services_.mounts, pictures = services_.picturesFolder,
       current = currentPlan_, generation](const TidyProgressFn&) {
        // A newer plan was asked for before this one began: its result would be dropped.
        if (current->load() != generation) throw std::runtime_error("superseded");
        TidyPlan plan = Tidy::plan(*scan, target, options, *mounts, pictures);
        // Only a copy is given the volume noted for the target; in the other mode the plan keeps
        // what Tidy::plan put there.
        if (plan.mode == TidyMode::copy) plan.targetVolume = targetVolume;
        return plan;
      },
      {},
      [this, generation](Outcome<TidyPlan> outcome) {
        planFinished(std::move(outcome), generation);
      });
}

void Tidier::planFinished(Outcome<TidyPlan> outcome, int generation) {
  // An outdated plan must not overwrite the state: after a change of options it would show figures
  // for choices no longer set.
  if (generation != planGeneration_ || !outcome.value) {
    Q_EMIT jobDropped("plan", generation);
    return;
  }
  set(Field::plan, &TidyState::plan,
      Shared<TidyPlan>(std::make_shared<const TidyPlan>(std::move(*outcome.value))));
  set(Field::planning, &TidyState::planning, false);
}

void Tidier::chooseTarget() {
  assertGuiThread();
  if (!state_.source) return;
  std::filesystem::path proposed;
  if (state_.target) {
    proposed = *state_.target;
  } else {
    // Before the scan is in, a bare one that knows only its root stands in, so a target can be
    // proposed already.
    TidyScan folder;
    folder.root = *state_.source;
    proposed = Tidy::defaultTarget(state_.scan ? *state_.scan : folder, *services_.mounts,
                                   services_.picturesFolder);
  }
  Desktop::FolderQuestion question;
  question.accept = "Use This Folder";
  question.message = "Where should the tidy copy go? Vessik makes this folder and copies into it.";
  // The proposed path is split for the question: "/Photos/Tidy" opens in "/Photos" with "Tidy" as
  // the name.
  question.start = proposed.parent_path();
  question.name = proposed.filename().string();
  if (auto folder = services_.desktop->askFolder(question)) setTarget(*folder);
}

// ---- Carry ------------------------------------------------------------------------------------

void Tidier::carry() {
  assertGuiThread();
  // Only from the plan stage: a plan handed back must not be carried out a second time.
  if (state_.stage != Stage::plan || !canCarry(state_)) return;
  // The tidy would refuse it for the room the screen already shows missing.
  if (isRoomShort()) return;
  control_ = std::make_shared<RunControl>();
  // The job and its finish share this one plan, so what is recorded afterwards is what was carried
  // out, even if state_.plan has changed.
  const std::shared_ptr<const TidyPlan> plan = state_.plan.value;
  set(Field::stage, &TidyState::stage, Stage::carry);
  // A first progress made from the plan gives the screen its totals before the job has reported
  // anything.
  TidyProgress start;
  start.phase = TidyProgress::Phase::placing;
  start.total = static_cast<int>(plan->moves.size());
  start.bytesTotal = plan->bytesToMove();
  set(Field::carrying, &TidyState::carrying, std::optional<TidyProgress>(start));
  set(Field::started, &TidyState::started, std::optional<Date>(now()));
  set(Field::paused, &TidyState::paused, false);
  set(Field::problem, &TidyState::problem, std::optional<std::string>());
  holdSleep("Vessik is tidying a folder");
  startJob<TidySummary>(
      "carry", ++jobNumber_,
      [plan, control = control_, volumes = services_.volumes, mounts = services_.mounts,
       notes = services_.notesFolder(plan->target)](const TidyProgressFn& progress) {
        Tidy::TidyContext context{*control, *volumes, *mounts, notes, progress};
        return Tidy::apply(*plan, context);
      },
      [this](const TidyProgress& progress) {
        set(Field::carrying, &TidyState::carrying, std::optional<TidyProgress>(progress));
      },
      [this, plan](Outcome<TidySummary> outcome) { carryFinished(std::move(outcome), plan); });
}

// Success moves on to the hand-back stage and records the run among the recents. Failure goes back
// to the plan stage with the problem set and asks for a new plan.
void Tidier::carryFinished(Outcome<TidySummary> outcome,
                           const std::shared_ptr<const TidyPlan>& plan) {
  releaseSleep();
  if (!outcome.value) {
    // The room on the drive is read again: a refusal for room may come back with the same plan,
    // whose preview would still tell of the free space read before.
    previewOf_.reset();
    set(Field::stage, &TidyState::stage, Stage::plan);
    set(Field::problem, &TidyState::problem, std::optional<std::string>(outcome.failure));
    // Comes after the stage is back at plan, since replan() would otherwise return without doing
    // anything.
    replan();
    return;
  }
  const TidySummary summary = *outcome.value;
  set(Field::summary, &TidyState::summary, std::optional<TidySummary>(summary));
  set(Field::stage, &TidyState::stage, Stage::handBack);
  const TidyRecent recent = recentOf(*plan, summary, now());
  setRecents(withRecent(state_.recents, recent));
  saveRecents();
  // The notification is only for a tidy that ends while the app is in the background.
  if (!services_.desktop->appActive()) {
    const TidyNotice notice = tidiedNotice(state_.sourceName, recent);
    Desktop::Notification note;
    // A fresh id each time keeps this notice from being taken for an earlier one.
    note.id = "tidy-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    note.title = notice.title;
    note.body = notice.body;
    note.sound = true;
    services_.desktop->post(note);
  }
}

void Tidier::pause() {
  if (control_) control_->pause();
  set(Field::paused, &TidyState::paused, true);
}

void Tidier::resume() {
  if (control_) control_->resume();
  set(Field::paused, &TidyState::paused, false);
}

void Tidier::stop() {
  if (control_) {
    // Stop comes before resume so that a paused job, once let go, finds the stop already set and
    // does not carry on with more files.
    control_->stop();
    control_->resume();
  }
  set(Field::paused, &TidyState::paused, false);
}

// ---- Undo -------------------------------------------------------------------------------------

void Tidier::undo() {
  assertGuiThread();
  if (!state_.summary || state_.summary->mode != TidyMode::inPlace) return;
  set(Field::undoing, &TidyState::undoing, true);
  const std::filesystem::path folder = state_.summary->target;
  startJob<TidySummary>(
      "undo", ++jobNumber_,
      [folder, runId = state_.summary->runId, volumes = services_.volumes,
       mounts = services_.mounts, notes = services_.notesFolder(folder)](const TidyProgressFn&) {
        // The engine takes back the newest open run; after a refine that is not this tidy.
        const MoveLog log = MoveLog::load(folder);
        const MoveRun* open = log.lastOpenRun();
        // If a refine has left a newer open run, its id differs from this tidy's and the undo is
        // refused rather than taking back the wrong run.
        if (!open || !runId || open->id != *runId) throw TidyError::nothingToUndo();
        // The undo has a control of its own, so pause() and stop() do not reach it.
        RunControl control;
        Tidy::TidyContext context{control, *volumes, *mounts, notes, [](const TidyProgress&) {}};
        return Tidy::undo(folder, context);
      },
      {},
      [this, folder](Outcome<TidySummary> outcome) { undoFinished(std::move(outcome), folder); });
}

void Tidier::undoFinished(Outcome<TidySummary> outcome, const std::filesystem::path& folder) {
  set(Field::undoing, &TidyState::undoing, false);
  // On failure undoneCount stays empty, so handBackView() goes on showing the tidy as standing.
  if (!outcome.value) {
    set(Field::problem, &TidyState::problem, std::optional<std::string>(outcome.failure));
    return;
  }
  set(Field::undoneCount, &TidyState::undoneCount, std::optional<int>(outcome.value->placed));
  // The recents are saved only when an entry was marked; otherwise the list is left alone.
  if (auto marked = markedUndone(state_.recents, folder)) {
    setRecents(*marked);
    saveRecents();
  }
}

// ---- Keep-awake -------------------------------------------------------------------------------

void Tidier::holdSleep(const QString& reason) {
  services_.sleep->hold(reason);
  Q_EMIT keepAwake(true, reason);
}

// The signal goes out even when nothing was held, so listeners always end on "not awake".
void Tidier::releaseSleep() {
  if (services_.sleep->held()) services_.sleep->release();
  Q_EMIT keepAwake(false, QString());
}

}  // namespace vessik::app
