/*
 * Gives the run model a notes queue and, when asked, fixed review flags, then follows the model to
 * print note states and to run actions held back until the run is done. Such actions enter through
 * act, wait in a deque and are drained when the stage or reviewing field changes. With a describe
 * time given, the describer's waits become timers on the shared clock, and the describing thread
 * sleeps until the GUI thread runs them. provide has to come before the model is made, and follow
 * before the first act.
 */
#include "run_after.hpp"

#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/runwords/notes_state_json.hpp"
#include "timed_describer.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

std::string fileUri(const fs::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString().toStdString();
}

/// The given flags for the copies' files; the card's zero-byte files as this computer lists them.
class GivenReviewChecks : public ReviewChecks {
 public:
  explicit GivenReviewChecks(std::vector<ReviewFlag> flags)
      : flags_(std::move(flags)), local_(ReviewChecks::ofThisComputer()) {}
  // The paths and the control are ignored: the same flags answer for whatever copies are asked
  // about.
  std::vector<ReviewFlag> check(const std::vector<fs::path>&, const RunControl*) const override {
    return flags_;
  }
  std::vector<ReviewFlag> emptyFiles(const fs::path& card) const override {
    return local_->emptyFiles(card);
  }

 private:
  std::vector<ReviewFlag> flags_;
  std::shared_ptr<ReviewChecks> local_;
};

}  // namespace

/// The stand-in describer's waits on the tool's clock. A wait is scheduled from the GUI thread,
/// so virtual time can jump to it like to any timer, and the describing thread sleeps until it
/// fires; once closed every wait returns at once.
class AfterRun::Waits : public std::enable_shared_from_this<Waits> {
 public:
  Waits(Clock& clock, QObject* context) : clock_(clock), context_(context) {}

  /// On a describing thread: returns once seconds have passed on the clock, or it is closed.
  void wait(double seconds) {
    // Shared with the timer, which may fire after close has already let this call return; self
    // keeps the whole object alive for the same reason.
    auto fired = std::make_shared<bool>(false);
    auto self = shared_from_this();
    std::unique_lock lock(mutex_);
    if (closed_) return;
    // Posted under the lock: close() cannot pass, so the context is still there.
    QMetaObject::invokeMethod(
        context_,
        [self, seconds, fired] {
          // Counted when the timer is set, not when the call is posted. Until then pendingWork
          // still shows the job as busy, so virtual time cannot jump ahead of a wait that is not
          // on the clock yet.
          ++self->parked_;
          self->clock_.schedule(seconds, [self, fired] {
            // Uncounted before the thread wakes, because the describer is at work again from here
            // and time must hold still for it.
            --self->parked_;
            std::lock_guard lock(self->mutex_);
            *fired = true;
            self->woken_.notify_all();
          });
        },
        Qt::QueuedConnection);
    // Sleeping gives up the lock, which the timer's callback and close both need. The condition
    // sends a spurious wakeup back to sleep.
    woken_.wait(lock, [&] { return *fired || closed_; });
  }
  /// On the GUI thread: waits scheduled on the clock and not yet due.
  int parked() const { return parked_; }
  // Closing is final: sleeping waits return now, and a later one returns before it posts anything
  // to the context.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    woken_.notify_all();
  }

 private:
  Clock& clock_;
  QObject* context_;
  int parked_ = 0;  // GUI thread only
  // Guards closed_ and the fired flag of each wait; parked_ needs no lock because it stays on one
  // thread.
  std::mutex mutex_;
  std::condition_variable woken_;
  bool closed_ = false;
};

bool parseAfterRunOption(const std::string& flag, const std::function<std::string()>& next,
                         AfterRunOptions& into) {
  if (flag == "--review-flags") {
    const json::Value value = json::parse(next());
    if (!value.is_array()) throw std::invalid_argument("--review-flags takes a JSON array");
    std::vector<ReviewFlag> flags;
    for (const json::Value& flag : value) flags.push_back(reviewFlagFromJson(flag));
    into.reviewFlags = std::move(flags);
    return true;
  }
  if (flag == "--describe-seconds") {
    const std::string text = next();
    std::size_t used = 0;
    const double seconds = std::stod(text, &used);
    // The negated comparison also refuses NaN, which stod can read. The length check refuses
    // trailing text: "2x" uses 1 of its 2 characters.
    if (used != text.size() || !(seconds >= 0)) throw std::invalid_argument("not a time: " + text);
    into.describeSeconds = seconds;
    return true;
  }
  if (flag == "--until") {
    // Each value sets its own flag, so giving the option once with notes and once with share makes
    // the end wait for both.
    const std::string what = next();
    if (what != "notes" && what != "share")
      throw std::invalid_argument("--until takes notes or share, not " + what);
    (what == "notes" ? into.untilNotes : into.untilShare) = true;
    return true;
  }
  return false;
}

json::Value revealLine(const std::vector<fs::path>& items) {
  json::Value uris = json::Value::array();
  for (const fs::path& item : items) uris.push_back(fileUri(item));
  json::Value out = json::Value::object();
  out["uris"] = uris;
  return out;
}

json::Value openLine(const fs::path& item) {
  json::Value out = json::Value::object();
  out["url"] = fileUri(item);
  return out;
}

// An empty result means the name is not in this table. A known field without a value gives JSON
// null instead, so callers can tell the two apart.
std::optional<json::Value> afterRunField(const RunState& s, const std::string& name) {
  if (name == "reviewFlags") {
    json::Value out = json::Value::array();
    for (const ReviewFlag& flag : s.reviewFlags) out.push_back(toJson(flag));
    return out;
  }
  if (name == "reviewChecked") return json::Value(s.reviewChecked);
  if (name == "reviewing") return json::Value(s.reviewing);
  if (name == "asked") return s.asked ? json::Value(*s.asked) : json::Value(nullptr);
  if (name == "answer") {
    if (!s.answer) return json::Value(nullptr);
    json::Value out = json::Value::object();
    out["text"] = s.answer->text;
    out["source"] = std::string(agent::rawValue(s.answer->source));
    return out;
  }
  if (name == "answering") return json::Value(s.answering);
  if (name == "cameraNameAnswered") return json::Value(s.cameraNameAnswered);
  return std::nullopt;
}

AfterRun::AfterRun(const AfterRunOptions& options, Clock& clock, Print print,
                   std::shared_ptr<Desktop> desktop, DemoTrace* trace, MountRoots roots)
    : options_(options), clock_(clock), print_(std::move(print)) {
  waits_ = std::make_shared<Waits>(clock_, &context_);
  NotesWorker::Services services;
  // The timed describer keeps its own share of the waits, so they last as long as it can still
  // call them.
  if (options_.describeSeconds)
    services.describer = timedDescriber(*options_.describeSeconds,
                                        [waits = waits_](double seconds) { waits->wait(seconds); });
  else
    services.describer = NotesDescriber::ofThisComputer();
  services.desktop = std::move(desktop);
  services.keepAwake = [](bool, const std::string&) {};
  services.trace = trace;
  services.clock = &clock_;
  services.mountRoots = std::make_shared<MountRoots>(std::move(roots));
  worker_ = std::make_unique<NotesWorker>(std::move(services));
  QObject::connect(worker_.get(), &NotesWorker::jobsChanged, &context_, [this] { printStatus(); });
  if (options_.reviewFlags) review_ = std::make_shared<GivenReviewChecks>(*options_.reviewFlags);
}

// Runs before the members are destroyed, so a describing thread asleep in a wait is released while
// the worker still exists.
AfterRun::~AfterRun() { waits_->close(); }

void AfterRun::provide(RunModel::Services& services) {
  services.notesWorker = worker_.get();
  if (review_) services.review = review_;
}

void AfterRun::follow(RunModel& model) {
  model_ = &model;
  // The exchange clears the answer, so one export's path serves one request. A request that finds
  // no path, or an empty one, is cancelled.
  QObject::connect(&model, &RunModel::reviewListSaveAsked, &context_, [this] {
    // The save dialog answers at once: the path the export action gave, or a cancel.
    const std::optional<std::string> path = std::exchange(saveTo_, std::nullopt);
    if (path && !path->empty())
      model_->saveReviewList(QString::fromStdString(*path));
    else
      model_->cancelReviewListSave();
  });
}

void AfterRun::fieldChanged(RunModel::Field field) {
  if (!model_) return;
  if (!waiting_.empty() && (field == RunModel::Field::stage || field == RunModel::Field::reviewing))
    // Not from inside the model's signal: the actions change the model again.
    QMetaObject::invokeMethod(
        &context_, [this] { runWaiting(); }, Qt::QueuedConnection);
  if (field != RunModel::Field::notesJob) return;
  NotesJob* job = model_->state().notesJob.get();
  // A repeated signal for the same job keeps its one connection; connecting again would print each
  // state twice.
  if (job == followed_) return;
  QObject::disconnect(jobConnection_);
  followed_ = job;
  if (!job) return;
  auto printState = [this, job] {
    print_("notes", notesStateJson(job->state()));
    printStatus();
  };
  jobConnection_ = QObject::connect(job, &NotesJob::stateChanged, &context_, printState);
  // The job had a state before the connection existed, so that one is printed now.
  printState();
}

// status_ has two levels: unset means nothing was printed yet, set but empty means null was
// printed. A queue that gains a line and loses it prints the line, then null.
void AfterRun::printStatus() {
  const std::optional<std::string> line = worker_->statusLine();
  if (status_ && *status_ == line) return;
  if (!status_ && !line) return;  // the queue starts empty: nothing to tell yet
  status_ = line;
  print_("status", line ? json::Value(*line) : json::Value(nullptr));
}

bool AfterRun::act(const std::string& verb, const std::string& arg) {
  RunModel& m = *model_;
  static const std::set<std::string> afterTheEnd = {"export", "decline-autopilot", "stop-nudge",
                                                    "reveal", "open-copy",         "notes"};
  if (afterTheEnd.count(verb)) {
    // Queued even when the run is already done, so an action cannot overtake earlier ones;
    // runWaiting drains the queue at once if it may.
    waiting_.emplace_back(verb, arg);
    runWaiting();
    return true;
  }
  if (verb == "ask") {
    m.ask(arg);
  } else if (verb == "rename") {
    if (arg.empty()) throw std::invalid_argument("rename needs a name");
    m.renameCamera(arg);
  } else {
    return false;
  }
  return true;
}

void AfterRun::runWaiting() {
  const RunState& s = model_->state();
  if (s.stage != Stage::done || s.reviewing) return;
  RunModel& m = *model_;
  while (!waiting_.empty()) {
    // Taken by value, since the entry is popped before its action runs. The stage was checked once
    // above, so the remaining actions run even if one of them changes it.
    const auto [verb, arg] = waiting_.front();
    waiting_.pop_front();
    if (verb == "export") {
      // Set before the export is asked, because the model's request for a path takes it. An empty
      // argument stays empty and so becomes a cancel.
      saveTo_ = arg.empty() ? arg : fs::absolute(arg).string();
      m.exportReviewList();
    } else if (verb == "decline-autopilot") {
      m.declineAutopilot();
    } else if (verb == "stop-nudge") {
      m.stopSecondCopyNudge();
    } else if (verb == "reveal") {
      m.revealFolder(arg);
    } else if (verb == "open-copy") {
      m.openCopyFolder();
    } else if (verb == "notes") {
      m.startLibraryNotes();
    }
  }
}

// With 2 pieces of work and 1 parked wait the result is 1 and virtual time holds still; with 1 and
// 1 it is 0 and time may jump to the wait's timer. The floor keeps a larger parked count from
// giving a negative result.
int AfterRun::pendingWork() const { return std::max(worker_->pendingWork() - waits_->parked(), 0); }

bool AfterRun::holdsEnd() const {
  if (!model_) return false;
  if (options_.untilShare && model_->shareVideoPending()) return true;
  if (!options_.untilNotes) return false;
  const NotesState::Kind kind = model_->notesState().kind;
  return kind == NotesState::Kind::queued || kind == NotesState::Kind::working;
}

}  // namespace vessik::app
