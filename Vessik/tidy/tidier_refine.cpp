// The Tidier's refine: splitting one folder of a tidied folder further, its scan, apply and undo
// as jobs of the Tidier, its plan made here on the GUI thread.

#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/scan_views.hpp"
#include "engine/tidy/tidy_scan.hpp"

namespace vessik::app {
namespace {

// Whether folder is root or lies below it, judged by the path text alone, without asking the disk.
// The "/" added to root keeps "/a/Trip2" from counting as inside "/a/Trip". Root "/" already ends
// in one, and "//" would match nothing.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
  auto text = [](const std::filesystem::path& path) {
    std::string clean = path.lexically_normal().generic_string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
  };
  const std::string a = text(folder);
  const std::string b = text(root);
  return a == b || a.starts_with(b == "/" ? b : b + "/");
}

}  // namespace

void Tidier::startRefining(const QString& root) {
  // No folder is named, so one is suggested once there is a scan.
  startRefining(std::filesystem::path(root.toStdString()), std::nullopt);
}

// Opens a refine of root in one of two ways. If the tidy just handed back can be reused, the scan
// is derived from its plan and the refine is planned at once. Otherwise a scan job starts and
// refineScanFinished goes on from there.
void Tidier::startRefining(const std::filesystem::path& root, std::optional<std::string> folder) {
  assertGuiThread();
  // A refine's jobs would share the pause and stop switch, and the move log, with the work now
  // running.
  if (isBusy()) {
    if (show) show();
    return;
  }
  Refining refining;
  refining.root = root;
  refining.folder = std::move(folder);
  // A new number per refine. Jobs carry the token they were started with, so what arrives for an
  // earlier refine is told apart and dropped.
  refining.token = ++refineToken_;
  refining.collections =
      joinedCollections(ShootCollections::load(root, services_.notesFolder(root)));
  if (canReuseTidy(state_, root)) {
    refining.scan = Shared<TidyScan>(
        std::make_shared<const TidyScan>(Tidy::afterPlan(*state_.scan, *state_.plan)));
    // The refine has to be in the state before a folder is suggested, because
    // suggestedRefineFolder reads the scan from there.
    setRefining(refining);
    if (!state_.refining->folder)
      editRefining(refining.token, [&](Refining& r) { r.folder = suggestedRefineFolder(); });
    planRefine();
    return;
  }
  refining.working = true;
  setRefining(refining);
  // A fresh control per job, so that a pause or stop given to earlier work does not reach this
  // one. The job holds its own share of it.
  control_ = std::make_shared<RunControl>();
  // Counted up before the job starts and down in refineJobEnded; each finish handler must call
  // that exactly once.
  ++state_.refineJobs;
  const int token = refining.token;
  startJob<TidyScan>(
      "refine-scan", token,
      [root, control = control_, dates = services_.dates,
       volumes = services_.volumes](const TidyProgressFn& progress) {
        return Tidy::scan(root, *dates, *control, progress, volumes.get());
      },
      [this, token](const TidyProgress& progress) {
        editRefining(token, [&](Refining& r) { r.reading = progress; });
      },
      [this, token](Outcome<TidyScan> outcome) { refineScanFinished(std::move(outcome), token); });
}

// The way the refine is changed while it is open: edit works on a copy, which is then handed to
// setRefining. If the refine was closed or replaced since token was given out, nothing is edited
// and the result is false.
bool Tidier::editRefining(int token, const std::function<void(Refining&)>& edit) {
  if (!state_.refining || state_.refining->token != token) return false;
  Refining next = *state_.refining;
  edit(next);
  setRefining(std::move(next));
  return true;
}

void Tidier::refineJobEnded() {
  if (state_.refineJobs > 0) --state_.refineJobs;
  Q_EMIT stateChanged();
}

void Tidier::refineScanFinished(Outcome<TidyScan> outcome, int token) {
  // Comes before the token is checked, because the job has ended even when its refine is gone.
  // Otherwise refineJobs would stay raised.
  refineJobEnded();
  const bool current = editRefining(token, [&](Refining& r) {
    r.working = false;
    if (outcome.value)
      r.scan = Shared<TidyScan>(std::make_shared<const TidyScan>(std::move(*outcome.value)));
    else
      r.problem = outcome.failure;
  });
  if (!current) {
    Q_EMIT jobDropped("refine-scan", token);
    return;
  }
  // After a failed scan the problem is already stored and there is nothing to plan.
  if (!state_.refining->scan) return;
  // A folder named by the caller of startRefining is kept.
  if (!state_.refining->folder)
    editRefining(token, [&](Refining& r) { r.folder = suggestedRefineFolder(); });
  planRefine();
}

// Works the list out once per scan and returns a reference into the cache. Its contents are
// replaced when this is called after the refine's scan has changed, so a caller should not hold on
// to it.
const std::vector<SplittableFolder>& Tidier::splittableFolders() const {
  const std::shared_ptr<const TidyScan> scan =
      state_.refining ? state_.refining->scan.value : nullptr;
  if (scan != splittableOf_) {
    splittableOf_ = scan;
    splittable_.clear();
    if (scan) {
      // The sheet's rows have grouped this scan already: grouping 100,000 files again would cost
      // as much.
      splittable_ = refineRows_->scan() == scan
                        ? vessik::app::splittableFolders(refineRows_->groups(), "")
                        : vessik::app::splittableFolders(*scan, "");
      ++splittableCounts_;
    }
  }
  return splittable_;
}

std::optional<std::string> Tidier::suggestedRefineFolder() const {
  if (!state_.refining || !state_.refining->scan) return std::nullopt;
  return vessik::app::suggestedRefineFolder(*state_.refining->scan, splittableFolders());
}

// The collections holding a file of the chosen folder; empty until both scan and folder are known.
std::vector<FootageCollection> Tidier::refineCollections() const {
  const auto& r = state_.refining;
  if (!r || !r->scan || !r->folder) return {};
  return vessik::app::refineCollections(refineRows_->filesIn(*r->folder), r->collections);
}

// Makes the plan for the present folder and split and stores it in the refine. It runs straight
// through rather than as a job, so it has to be called again after any change of scan, folder or
// split. Without a scan or folder it does nothing.
void Tidier::planRefine() {
  const auto& r = state_.refining;
  if (!r || !r->scan || !r->folder) return;
  const RefineBy by = refineBy(r->split, refineCollections());
  auto plan = std::make_shared<const TidyPlan>(
      Tidy::refine(*r->scan, *r->folder, by, refineOptions(currentZoneId(), placeNames())));
  editRefining(r->token, [&](Refining& next) { next.plan = Shared<TidyPlan>(plan); });
}

void Tidier::chooseRefineFolder(const QString& folder) {
  if (!state_.refining) return;
  editRefining(state_.refining->token, [&](Refining& r) {
    r.folder = folder.toStdString();
    // done and plan belong together: undoRefining needs done and maps files back by the stored
    // plan. A new choice replaces the plan, so the old result must go too.
    r.done.reset();
  });
  planRefine();
}

void Tidier::chooseRefineSplit(Split split) {
  if (!state_.refining) return;
  editRefining(state_.refining->token, [&](Refining& r) {
    r.split = split;
    r.done.reset();
  });
  planRefine();
}

void Tidier::chooseRefineSplit(const QString& split) {
  // Text that names no split is ignored.
  if (auto chosen = tidySplitFromString(split.toStdString())) chooseRefineSplit(*chosen);
}

// Starts moving the files of the stored plan. Nothing happens without a plan, with a plan of no
// moves, or while other work runs.
void Tidier::applyRefining() {
  assertGuiThread();
  const auto& r = state_.refining;
  if (!r || !r->plan || r->plan->moves.empty() || isBusy()) return;
  // Counted before the move, since the scan is remapped afterwards and the folder's files are then
  // listed elsewhere.
  const int before =
      r->scan && r->folder ? static_cast<int>(refineRows_->filesIn(*r->folder).size()) : 0;
  // Token, plan and root are copied out first: editRefining replaces the refine that r refers to,
  // and the job needs values that outlast the sheet.
  const int token = r->token;
  const std::shared_ptr<const TidyPlan> plan = r->plan.value;
  const std::filesystem::path root = r->root;
  editRefining(token, [&](Refining& next) {
    next.before = before;
    next.working = true;
  });
  control_ = std::make_shared<RunControl>();
  ++state_.refineJobs;
  startJob<TidySummary>(
      "refine-apply", token,
      [plan, control = control_, volumes = services_.volumes, mounts = services_.mounts,
       notes = services_.notesFolder(root)](const TidyProgressFn&) {
        Tidy::TidyContext context{*control, *volumes, *mounts, notes, [](const TidyProgress&) {}};
        return Tidy::apply(*plan, context);
      },
      {},
      [this, plan, token](Outcome<TidySummary> outcome) {
        applyRefiningFinished(std::move(outcome), plan, token);
      });
}

void Tidier::applyRefiningFinished(Outcome<TidySummary> outcome,
                                   const std::shared_ptr<const TidyPlan>& plan, int token) {
  // What happened on disk counts whether or not the sheet is still open, and before the job's
  // end is told, so that what reads the state then (the hand back's Undo) sees it.
  if (outcome.value && state_.summary && inside(plan->source, state_.summary->target))
    ++state_.refinesOpen;
  refineJobEnded();
  // If the refine is still open, its values are brought up to date from the plan instead of by a
  // new scan. The plan itself is left in place, as undoRefining needs its moves.
  const bool current = editRefining(token, [&](Refining& r) {
    r.working = false;
    if (!outcome.value) {
      r.problem = outcome.failure;
      return;
    }
    // Copied rather than moved, because the list of failed files is still read below.
    r.done = *outcome.value;
    if (r.scan) {
      std::map<std::string, std::string> moved;
      // A file that failed stayed where it was.
      for (const TidyMove& move : plan->moves)
        if (!outcome.value->failed.contains(move.from)) moved[move.from] = move.to;
      r.scan = Shared<TidyScan>(std::make_shared<const TidyScan>(Tidy::remapped(*r.scan, moved)));
    }
    // Collections name files by path, so the ones loaded before the move are replaced by what is
    // stored now.
    r.collections =
        joinedCollections(ShootCollections::load(r.root, services_.notesFolder(r.root)));
  });
  if (!current) Q_EMIT jobDropped("refine-apply", token);
}

// Takes back the refine last applied. It needs done, which is cleared by a new choice of folder or
// split and by an undo that succeeded.
void Tidier::undoRefining() {
  assertGuiThread();
  const auto& r = state_.refining;
  if (!r || !r->done || isBusy()) return;
  const int token = r->token;
  const std::shared_ptr<const TidyPlan> plan = r->plan.value;
  const std::filesystem::path root = r->root;
  editRefining(token, [](Refining& next) { next.working = true; });
  ++state_.refineJobs;
  startJob<TidySummary>(
      "refine-undo", token,
      [root, volumes = services_.volumes, mounts = services_.mounts,
       notes = services_.notesFolder(root)](const TidyProgressFn&) {
        // This job has a control of its own instead of control_, so a pause or stop given through
        // control_ does not reach it.
        RunControl control;
        Tidy::TidyContext context{control, *volumes, *mounts, notes, [](const TidyProgress&) {}};
        return Tidy::undo(root, context);
      },
      {},
      [this, plan, token](Outcome<TidySummary> outcome) {
        undoRefiningFinished(std::move(outcome), plan, token);
      });
}

void Tidier::undoRefiningFinished(Outcome<TidySummary> outcome,
                                  const std::shared_ptr<const TidyPlan>& plan, int token) {
  // The counterpart of the count in applyRefiningFinished, under the same test of the folder. It
  // is done before refineJobEnded tells of the change, and never goes below zero.
  if (outcome.value && plan && state_.summary && inside(plan->source, state_.summary->target) &&
      state_.refinesOpen > 0)
    --state_.refinesOpen;
  refineJobEnded();
  const bool current = editRefining(token, [&](Refining& r) {
    r.working = false;
    if (!outcome.value) {
      r.problem = outcome.failure;
      return;
    }
    if (plan && r.scan) {
      std::map<std::string, std::string> back;
      // The applied moves turned round, new path to old path, so the scan again describes the
      // folder as it was.
      for (const TidyMove& move : plan->moves) back[move.to] = move.from;
      r.scan = Shared<TidyScan>(std::make_shared<const TidyScan>(Tidy::remapped(*r.scan, back)));
    }
    r.done.reset();
    // The engine's undo put the stored collections back too.
    r.collections =
        joinedCollections(ShootCollections::load(r.root, services_.notesFolder(r.root)));
  });
  // Must return here: planRefine works on whichever refine is open now, which may be a different
  // one.
  if (!current) {
    Q_EMIT jobDropped("refine-undo", token);
    return;
  }
  // The stored plan is the one just undone, so a fresh one is made from the restored scan and
  // collections. After a failed undo, plan and done stay as they were.
  if (outcome.value) planRefine();
}

}  // namespace vessik::app
