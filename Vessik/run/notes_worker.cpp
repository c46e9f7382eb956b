/*
 * Writes library notes for queued jobs, one job at a time, and reports progress to the GUI.
 * enqueue() and startNext() run on the GUI thread, while Run::work() does the slow part on a
 * background thread and posts its state and trace changes through the relay. For each copy it
 * looks at the files, finds words for each day and writes the notes folder. The first copy decides
 * whether the job fails and what its result says, and later copies reuse its work. ended() then
 * removes the job and starts the next one.
 */
#include "Vessik/run/notes_worker.hpp"

#include <QPointer>
#include <QUuid>
#include <atomic>
#include <cstdint>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/runwords/notes_words.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "assistant/shoot_facts.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/log.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/thread_priority.hpp"
#include "engine/media/media_library.hpp"
#include "engine/notes/notes_folder.hpp"
#include "engine/notes/shoot.hpp"
#include "engine/notes/summaries.hpp"

namespace vessik::app {

namespace {

const char* const lookKey = "notes.look";
const char* const wordsKey = "notes.words";
const char* const awakeReason = "Vessik is writing library notes";

std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

/// A folder counts as there when it exists and, below a removable drive's root, a drive is
/// mounted there: the empty mount point a pulled drive leaves behind is not the drive.
bool pluggedIn(const std::filesystem::path& root, const MountRoots& roots) {
  // The error_code forms report a failing drive as a plain false or an empty path, where the other
  // forms would throw on the worker thread.
  std::error_code error;
  if (!std::filesystem::exists(root, error)) return false;
  const auto absolute = std::filesystem::absolute(root, error).lexically_normal();
  if (!roots.rootHolding(absolute)) return true;
  return roots.isOnMountedDrive(absolute);
}

/// The copy's paths relative to its root: its own, then its run's lists without a leading "/".
std::vector<std::string> pathsOf(const NotesCopy& copy) {
  std::size_t count = copy.paths.size();
  for (const auto& list : copy.runFiles) count += list->size();
  std::vector<std::string> paths;
  paths.reserve(count);
  paths.insert(paths.end(), copy.paths.begin(), copy.paths.end());
  for (const auto& list : copy.runFiles)
    for (const std::string& path : *list)
      paths.emplace_back(path.starts_with('/') ? std::string_view(path).substr(1) : path);
  return paths;
}

}  // namespace

NotesJob::NotesJob(std::vector<NotesCopy> copies, std::map<std::string, std::string> cameraNames,
                   agent::VessikAgent agent, std::optional<std::string> brain)
    : id(newId()),
      copies(std::move(copies)),
      cameraNames(std::move(cameraNames)),
      agent(std::move(agent)),
      brain(std::move(brain)) {}

// Setting an equal state emits nothing, so repeated reports don't make the listeners read again.
void NotesJob::setState(NotesState state) {
  if (state_ == state) return;
  state_ = std::move(state);
  Q_EMIT stateChanged();
}

/// One job's work, away from the GUI thread. Everything it changes on the GUI side goes through
/// the relay, in order.
class NotesWorker::Run {
 public:
  struct Input {
    std::shared_ptr<NotesJob> job;  // read only: its fixed fields
    std::shared_ptr<NotesDescriber> describer;
    std::shared_ptr<const MountRoots> roots;
    std::shared_ptr<GuiRelay> relay;
    QPointer<DemoTrace> trace;
    Clock* clock;
  };
  // Set by the worker's destructor on the GUI thread and read by work() on its own thread, hence
  // atomic.
  std::atomic_bool stopped = false;

  void work(const Input& in);

 private:
  void state(const Input& in, NotesState state) const {
    in.relay->post([job = in.job, state = std::move(state)] { job->setState(state); });
  }
  void trace(const Input& in, std::function<void(DemoTrace&)> action) const {
    // The trace is tested when the action runs, not when it is posted, because it may be gone by
    // then.
    in.relay->post([trace = in.trace, action = std::move(action)] {
      if (trace) action(*trace);
    });
  }
  void settleIfOn(const Input& in, const char* key) const {
    trace(in, [key = std::string(key)](DemoTrace& t) {
      if (t.isOn()) t.settle(key);
    });
  }
};

void NotesWorker::Run::work(const Input& in) {
  // The notes give way to the window: this thread and the looks it starts run below it. The
  // media library is loaded first, at full priority. A job run on the caller's thread (no thread
  // could be made) leaves that thread as it was.
  if (OwnedThreads::onOwnedThread()) {
    media::mediaLibrary();
    lowerThisThreadPriority();
  }
  const NotesJob& job = *in.job;
  // Days with the same hash on a later copy take their words from here, so the agent is asked once
  // for them.
  std::map<std::string, LibraryNotes::Summary> cache;  // by the day's summary hash
  std::optional<NotesDone> result;
  std::vector<FileNote> previous;

  for (std::size_t i = 0; i < job.copies.size(); ++i) {
    // A stopped run returns without posting a final state. The same test follows each slow step,
    // so a stop waits for one step at most.
    if (stopped || OwnedThreads::stopAsked()) return;
    const NotesCopy& copy = job.copies[i];
    if (!pluggedIn(copy.root, *in.roots)) {
      // A missing first copy fails the whole job, while a missing later one is skipped and stays
      // out of the result's drives.
      if (i > 0) continue;
      settleIfOn(in, lookKey);
      state(in, NotesState::failed(notesUnpluggedSentence(copy.label)));
      return;
    }

    NotesDescriber::Request request;
    request.root = copy.root;
    request.paths = pathsOf(copy);
    // Later copies are given the notes of the last copy written, so the describer can use what is
    // already known.
    if (i > 0) request.known = previous;
    request.cameraNames = job.cameraNames;
    if (i == 0)
      request.progress = [this, &in, shown = -1](const LibraryNotes::Progress& progress) mutable {
        // A step at most every hundredth of the files: each one lays out the Hand back column
        // again, and a card of thousands of files kept the window busy for minutes.
        const int hundredths =
            progress.total > 0
                ? static_cast<int>(std::int64_t{progress.done} * 100 / progress.total)
                : 100;
        // With 4000 files the value moves from 0 to 1 at file 40, so about one report in 40 goes
        // out. The last file is reported in any case. The product is made in 64 bits, as done ×
        // 100 could overflow an int.
        if (hundredths == shown && progress.done != progress.total) return;
        shown = hundredths;
        state(in, NotesState::working(progress.done, progress.total, NotesState::Phase::looking));
      };
    const LibraryNotes::Outcome outcome = in.describer->describe(request);
    if (stopped || OwnedThreads::stopAsked()) return;

    if (i == 0) {
      const std::string looked = "Looked inside " + groupedInteger(outcome.looked) + " files; " +
                                 groupedInteger(outcome.reused) + " already had notes.";
      trace(in, [looked](DemoTrace& t) { t.finish(lookKey, DemoWorker::code, looked); });
      if (job.brain) {
        const std::string text =
            *job.brain + " writes a sentence on what each day's pictures show.";
        trace(in, [text](DemoTrace& t) { t.begin(wordsKey, DemoWorker::agent, text); });
      }
    }

    const std::vector<Shoot> days = LibraryNotes::shoots(outcome.notes);
    LibraryNotes::Summaries summaries = LibraryNotes::readSummaries(copy.root);
    for (std::size_t n = 0; n < days.size(); ++n) {
      if (stopped || OwnedThreads::stopAsked()) return;
      const Shoot& day = days[n];
      const std::string hash = day.summaryHash();
      // A summary already on the drive is kept while its hash still matches the day. A day whose
      // hash has changed gets new words, which replace the old entry under the same id.
      if (auto kept = summaries.find(day.id); kept != summaries.end() && kept->second.hash == hash)
        continue;
      if (auto cached = cache.find(hash); cached != cache.end()) {
        summaries[day.id] = cached->second;
        continue;
      }
      if (i == 0)
        state(in, NotesState::working(static_cast<int>(n), static_cast<int>(days.size()),
                                      NotesState::Phase::writing));
      const agent::AgentAnswer answer = job.agent.shootWords(agent::ShootFacts(day));
      if (!answer.rejected.empty()) logLine(notesRejectionLog(day.id, answer.rejected));
      // The "agent" or "rules" mark is stored with the text, and the count of the model's
      // summaries below depends on it.
      LibraryNotes::Summary summary{
          hash, answer.text, answer.source == agent::AdviceSource::model ? "agent" : "rules"};
      cache[hash] = summary;
      summaries[day.id] = summary;
    }

    std::filesystem::path folder;
    // A failed write ends the job only for the first copy. A later copy that fails is passed over,
    // and neither its label nor its notes are carried on.
    try {
      folder = LibraryNotes::writeNotesFolder(copy.root, outcome.notes, summaries, copy.label,
                                              in.clock->now(), outcome.heldRoot.get());
    } catch (const std::exception& error) {
      settleIfOn(in, wordsKey);
      if (i > 0) continue;
      state(in, NotesState::failed(notesWriteFailure(copy.label, error.what())));
      return;
    }

    // The counts and the folder come from the first copy alone. Each later copy adds just its
    // label, so files present on two drives aren't counted twice.
    if (i == 0) {
      NotesDone done;
      done.drives = {copy.label};
      done.folder = folder;
      done.files = static_cast<int>(outcome.notes.size());
      done.looked = outcome.looked;
      done.shoots = static_cast<int>(days.size());
      // Days of this copy whose summary is the model's, whether new or kept from the drive.
      for (const Shoot& day : days)
        if (auto s = summaries.find(day.id); s != summaries.end() && s->second.by == "agent")
          ++done.byAgent;
      result = std::move(done);
    } else if (result) {
      result->drives.push_back(copy.label);
    }
    previous = outcome.notes;
  }

  // Without any copies there is no result, and the job's state is left as it was.
  if (!result) return;
  // The words step was begun only for a job with a brain, so only then is there one to finish. The
  // result is copied first because it is moved into the final state below.
  if (job.brain) {
    const NotesDone done = *result;
    trace(in, [done](DemoTrace& t) {
      if (done.byAgent < 1)
        t.finish(wordsKey, DemoWorker::code,
                 "The guard kept none of the model's sentences, so the rules wrote them.");
      else
        t.finish(wordsKey, DemoWorker::agent,
                 std::to_string(done.byAgent) + " of " + std::to_string(done.shoots) +
                     " summaries are the model's words; the guard kept only what the tools "
                     "found.");
    });
  }
  state(in, NotesState::finished(std::move(*result)));
}

// Made on the first call and never deleted, so its destructor doesn't run when the program exits.
// The constructor asserts the GUI thread, so the first call has to come from there.
NotesWorker& NotesWorker::shared() {
  static NotesWorker* worker = [] {
    Services services;
    services.describer = NotesDescriber::ofThisComputer();
    services.desktop = Desktop::ofThisComputer();
    services.background = threadPool();
    services.trace = &DemoTrace::shared();
    return new NotesWorker(std::move(services));
  }();
  return *worker;
}

// clock_ is read from services_, since the parameter has been moved from by then. Members are
// initialised in the order they are declared, so services_ has to be declared before clock_.
NotesWorker::NotesWorker(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : Clock::system()),
      relay_(std::make_shared<GuiRelay>(this)) {
  assertGuiThread();
  if (!services_.background) services_.background = threadPool();
  if (!services_.mountRoots)
    services_.mountRoots = std::make_shared<MountRoots>(MountRoots::system());
  // The function holds the sleep assertion by shared pointer, which keeps it alive between the
  // hold and the release.
  if (!services_.keepAwake) {
    auto sleep = std::make_shared<SleepAssertion>();
    services_.keepAwake = [sleep](bool hold, const std::string& reason) {
      if (hold)
        sleep->hold(QString::fromStdString(reason));
      else
        sleep->release();
    };
  }
}

// The relay is detached first, so calls posted by a run still at work no longer reach this object.
// The run then sees stopped at its next test.
NotesWorker::~NotesWorker() {
  relay_->detach();
  if (running_) running_->stopped = true;
  if (awake_) services_.keepAwake(false, awakeReason);
}

// Listening starts before the job can start, so the change to working already reaches
// statusChanged.
void NotesWorker::enqueue(std::shared_ptr<NotesJob> job) {
  assertGuiThread();
  connect(job.get(), &NotesJob::stateChanged, this, &NotesWorker::statusChanged);
  jobs_.push_back(std::move(job));
  Q_EMIT jobsChanged();
  Q_EMIT statusChanged();
  startNext();
}

// Takes the oldest job still queued, and does nothing while another is running. This makes it fine
// to call after every enqueue() and every end.
void NotesWorker::startNext() {
  if (running_) return;
  std::shared_ptr<NotesJob> job;
  for (const auto& queued : jobs_)
    if (queued->state().kind == NotesState::Kind::queued) {
      job = queued;
      break;
    }
  if (!job) return;
  // The computer is kept awake from the first job until the queue is empty, not once per job, so
  // awake_ guards against a second hold.
  if (!awake_) {
    services_.keepAwake(true, awakeReason);
    awake_ = true;
  }

  const Date started = clock_.now();
  // This first total counts only the copy's own paths, not its run lists. The describer's progress
  // replaces it.
  const int total = job->copies.empty() ? 0 : static_cast<int>(job->copies.front().paths.size());
  job->setState(NotesState::working(0, total, NotesState::Phase::looking));
  if (services_.trace)
    services_.trace->begin(
        lookKey, DemoWorker::code,
        "Code looks inside each photo and clip on this computer: what's in it, words in it, "
        "faces.");

  auto run = std::make_shared<Run>();
  running_ = run;
  Run::Input input{job,    services_.describer, services_.mountRoots,
                   relay_, services_.trace,     &clock_};
  // ended() is posted after everything work() has posted, and the relay keeps that order, so it
  // finds the job in its final state.
  runCounted(relay_, services_.background, [run, input, started, relay = relay_, this] {
    run->work(input);
    // The worker is alive for as long as the relay carries calls to it.
    relay->post([this, job = input.job, started] { ended(job, started); });
  });
}

// running_ is cleared first, or startNext() at the end would return at once. The notification is
// sent only for a finished job that took longer than notifyAfterSeconds, and only while the app
// isn't active.
void NotesWorker::ended(const std::shared_ptr<NotesJob>& job, Date started) {
  running_.reset();
  const NotesState& state = job->state();
  if (state.kind == NotesState::Kind::done &&
      clock_.now().secondsSince1970 - started.secondsSince1970 > notifyAfterSeconds &&
      services_.desktop && !services_.desktop->appActive())
    services_.desktop->notify(notesReadyTitle, notesReadyBody(state.result));
  const std::string id = job->id;
  std::erase_if(jobs_, [&](const auto& queued) { return queued->id == id; });
  disconnect(job.get(), &NotesJob::stateChanged, this, &NotesWorker::statusChanged);
  Q_EMIT jobsChanged();
  Q_EMIT statusChanged();
  // The hold is released only when no job is left, so the computer can't fall asleep between two
  // jobs.
  if (jobs_.empty() && awake_) {
    services_.keepAwake(false, awakeReason);
    awake_ = false;
  }
  startNext();
}

// Each entry names all the copies of its job, in queue order, and notesStatusLine() chooses the
// words.
std::optional<std::string> NotesWorker::statusLine() const {
  std::vector<NotesQueueEntry> entries;
  for (const auto& job : jobs_) {
    NotesQueueEntry entry;
    for (const auto& copy : job->copies) entry.labels.push_back(copy.label);
    entry.state = job->state();
    entries.push_back(std::move(entry));
  }
  return notesStatusLine(entries);
}

QVariant NotesWorker::statusLineValue() const {
  const std::optional<std::string> line = statusLine();
  return line ? QVariant(QString::fromStdString(*line)) : QVariant();
}

QVariantList NotesWorker::jobsValue() const {
  // The names are picked by the number of the kind, so they must stay in the order of
  // NotesState::Kind. A new kind needs its name at the same place.
  static const char* const kinds[] = {"working", "done", "failed", "idle", "queued"};
  QVariantList list;
  for (const auto& job : jobs_) {
    list.append(QVariantMap{{"id", QString::fromStdString(job->id)},
                            {"state", kinds[static_cast<int>(job->state().kind)]}});
  }
  return list;
}

}  // namespace vessik::app
