/*
 * Sorts a chosen folder's footage into collections and keeps the resulting plan until the user
 * saves it. A run goes through listing, looking, grouping and naming, then lands its plan. Slow
 * steps run in the background and share one Run; each posts its result through the relay to the
 * GUI thread, which checks that the run is still current and starts the next step. Because the
 * steps follow one another, Run needs no lock of its own. The plan can then be split, renamed and
 * saved, and a save also enters the folder in the list of recent sorts.
 */
#include "Vessik/sorting/folder_sorter.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUuid>
#include <cmath>
#include <unordered_map>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/sorting/sort_values.hpp"
#include "Vessik/sortwords/notes_location.hpp"
#include "Vessik/sortwords/sheet_words.hpp"
#include "assistant/collection_facts.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/collections/footage_collection.hpp"
#include "engine/core/log.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

const char* const chooseMessage =
    "Pick a folder or a drive. Vessik looks inside on this computer and groups it by what's in "
    "it. Nothing moves.";

/// The reason of a failed save, in a few plain words.
std::string describe(const std::exception& error) {
  // The what() text of a filesystem_error also carries the call and the paths, so only the error
  // code's message is shown.
  if (const auto* file = dynamic_cast<const fs::filesystem_error*>(&error))
    return file->code().message() + ".";
  return error.what();
}

// The separator goes in only once there is text, so "a" and "b" with "; " give "a; b", and empty
// parts at the front leave no separator behind.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

/// One sort's values, fixed when it starts, and what its steps hand on to the next.
struct FolderSorter::Run {
  fs::path folder;
  std::optional<fs::path> notesFolder;
  agent::VessikAgent agent;
  Date started;
  // The one part of a run that is used from two sides at once: stop() sets it on the GUI thread
  // while the describer works with it.
  std::shared_ptr<RunControl> control = std::make_shared<RunControl>();
  // The folder held open from the listing until its catalog is written: the catalog reaches the
  // folder's own drive, or none.
  std::shared_ptr<const AnchoredFolder> held;
  // The files to look at, with those only in the cloud already left out.
  int files = 0;
  std::vector<FileNote> notes;
  ShootCollections plan;
  std::vector<std::string> trips;  // ids to name, in plan order
};

/// Counts the sorter's work off the GUI thread, so that shutDown can wait for it.
class FolderSorter::Work {
 public:
  void enter() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void leave() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    // The waiter may go on as soon as the count is zero. The work's own shared pointer keeps this
    // object alive through the notification.
    idle_.notify_all();
  }
  void waitIdle() {
    std::unique_lock lock(mutex_);
    // Waiting on the condition covers spurious wake-ups and returns at once when nothing is
    // running.
    idle_.wait(lock, [this] { return count_ == 0; });
  }
  int count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int count_ = 0;
};

FolderSorter& FolderSorter::shared() {
  // Made on the first call and never deleted, so its destructor does not run when the program
  // exits.
  static FolderSorter* sorter = new FolderSorter(Services());
  return *sorter;
}

// The later initialisers read services_, not the moved-from parameter, so services_ has to be
// declared before the members built from it.
FolderSorter::FolderSorter(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : Clock::system()),
      hub_(std::make_unique<HubBoard>(services_.clock)),
      sortsFile_((services_.storeFolder.empty() ? storeFolder() : services_.storeFolder) /
                 "sorts.json"),
      relay_(std::make_shared<GuiRelay>(this)),
      work_(std::make_shared<Work>()) {
  if (!services_.describer) services_.describer = NotesDescriber::ofThisComputer();
  if (!services_.desktop) services_.desktop = Desktop::ofThisComputer();
  if (!services_.background) services_.background = threadPool();
  if (services_.userDataFolder.empty()) services_.userDataFolder = userDataFolder();
  if (!services_.isInternal) {
    auto inspector = std::make_shared<DiskInspector>();
    services_.isInternal = [inspector](const fs::path& folder) -> std::optional<bool> {
      return inspector->isInternal(folder);
    };
  }
  // A volume marked as a card settles it; otherwise the folder itself is examined for being a
  // camera card.
  if (!services_.onCard) {
    services_.onCard = [this](const fs::path& folder) {
      const std::optional<MountedVolume> volume = volumeHolding(folder);
      if (volume && volume->isCard) return true;
      return Tidy::isCameraCard(folder, MountRoots::system());
    };
  }
  if (!services_.isCloudPlaceholder)
    services_.isCloudPlaceholder = LibraryNotes::isCloudPlaceholder;
  if (!services_.keepAwake) {
    sleep_ = std::make_unique<SleepAssertion>();
    // The lambda keeps a bare pointer, which holds because sleep_ belongs to the same sorter. When
    // the caller supplies keepAwake, no assertion is made here.
    services_.keepAwake = [sleep = sleep_.get()](bool hold, const std::string& reason) {
      if (hold)
        sleep->hold(QString::fromStdString(reason));
      else
        sleep->release();
    };
  }

  // An unreadable or invalid file gives an empty list; it is set aside before the first write.
  if (const std::optional<std::string> text = sortsFile_.read()) {
    if (std::optional<std::vector<RecentSort>> sorts = sortsFromText(*text))
      sorts_ = std::move(*sorts);
    else
      sortsFile_.markUnusable();
  }
}

FolderSorter::~FolderSorter() {
  // Comes first because background work captures a bare this: it has to be over before the members
  // go.
  shutDown();
  closed_ = true;
  relay_->detach();
}

// Ends the current run and blocks until the background work is over. Both stops are requested
// before the wait: the control reaches the look, the stop token reaches a naming call. The sorter
// stays usable afterwards.
void FolderSorter::shutDown() {
  if (control_) control_->stop();
  stopAll_.request_stop();
  // Answers of the run still on their way find it gone and are dropped.
  run_.reset();
  work_->waitIdle();
  // A stop source cannot be reset once a stop was requested; without a new one the naming of later
  // sorts would start out stopped.
  stopAll_ = std::stop_source();
  if (state_.busy()) finish(SortState::idle());
  holdAwake(false);
}

// The larger of the two counts: it reaches zero only when neither the background work nor the
// relay has anything outstanding.
int FolderSorter::pendingWork() const { return std::max(work_->count(), relay_->pending()); }

// Counts the work in before handing it over; counted only on the background thread, it could be
// missed by a waitIdle that runs before it starts. The Leave guard counts it out again even when
// the work throws.
void FolderSorter::startWork(std::function<void()> work) {
  work_->enter();
  runCounted(relay_, services_.background, [owner = work_, work = std::move(work)] {
    struct Leave {
      Work& owner;
      ~Leave() { owner.leave(); }
    } leave{*owner};
    work();
  });
}

// ---- The sort run ---------------------------------------------------------------------------

void FolderSorter::sort(const fs::path& folder, agent::VessikAgent agent) {
  assertGuiThread();
  // A sort asked for while another is busy is ignored, not queued.
  if (closed_ || state_.busy()) return;
  auto run = std::make_shared<Run>();
  run->folder = standardizedFolder(folder);
  run->notesFolder = notesFolder(run->folder);
  run->agent = std::move(agent);
  run_ = run;
  control_ = run->control;
  // The folder is set before the state, since setState rebuilds the status line, which names the
  // folder.
  setFolder(run->folder);
  setState(SortState::finding());
  setStopping(false);
  setPartial(std::nullopt);
  setPlan(std::nullopt);
  setQuestion(std::nullopt);
  hub_->begin();
  setTotal(0);
  setInCloud(0);
  holdAwake(true);
  run->started = clock_.now();

  // The cloud check is copied into the lambda, so the background thread does not read services_.
  startWork([this, run, relay = relay_, cloud = services_.isCloudPlaceholder] {
    run->held = LibraryNotes::holdRoot(run->folder);
    const std::vector<std::string> all = LibraryNotes::mediaFiles(run->folder);
    std::vector<std::string> files;
    files.reserve(all.size());
    // Placeholders are counted, not looked at: of 100 media files with 30 only in the cloud, 70 go
    // on and inCloud is 30.
    for (const std::string& path : all)
      if (!cloud(run->folder / path)) files.push_back(path);
    const int inCloud = static_cast<int>(all.size() - files.size());
    relay->post([this, run, files = std::move(files), inCloud]() mutable {
      found(run, std::move(files), inCloud);
    });
  });
}

// Takes the listing and starts the look, unless there is nothing to look at or a stop came in
// meanwhile. An empty list has two causes with a sentence each: no media at all, or media only in
// the cloud.
void FolderSorter::found(const std::shared_ptr<Run>& run, std::vector<std::string> files,
                         int inCloud) {
  if (!current(run)) return;
  setInCloud(inCloud);
  if (files.empty()) {
    end(run, SortState::failed(inCloud == 0 ? nothingToSortSentence(folderName())
                                            : onlyInCloudSentence(inCloud, folderName())));
    return;
  }
  const int count = static_cast<int>(files.size());
  run->files = count;
  if (run->control->stopped()) {
    end(run, SortState::stopped(0, count));
    return;
  }
  setState(SortState::looking(0, count));
  setTotal(count);

  NotesDescriber::Request request;
  request.root = run->folder;
  request.paths = std::move(files);
  request.notesFolder = run->notesFolder;
  // A bare pointer: the work lambda below holds run, and with it the control, for as long as
  // describe runs.
  request.control = run->control.get();
  // Both callbacks come from the describer's threads; the relay keeps them in order.
  request.progress = [this, run, relay = relay_, count](const LibraryNotes::Progress& progress) {
    // With 100 files of which 40 are reused, the look's total is 60; after 15 of those the state
    // shows 15 + (100 - 60) = 55 of 100. The check on the state keeps late progress from pulling a
    // run back into looking.
    relay->post([this, run, count, progress] {
      if (!current(run) || state_.kind != SortState::Kind::looking) return;
      // Reused notes are not in the look's own total: they count as done from the start.
      setState(SortState::looking(progress.done + (count - progress.total), count));
    });
  };
  request.onNote = [this, run, relay = relay_](const FileNote& note) {
    relay->post([this, run, note] {
      if (current(run)) hub_->arrive(note);
    });
  };
  startWork(
      [this, run, relay = relay_, describer = services_.describer, request = std::move(request)] {
        LibraryNotes::Outcome outcome = describer->describe(request);
        bool gone = false;
        // The check reports a missing drive by throwing, and what was thrown does not matter here.
        // It runs after the look, so a drive pulled out midway ends as a failure instead of a plan
        // with notes missing.
        try {
          LibraryNotes::checkDriveThere(run->folder, run->held.get());
        } catch (const std::exception&) {
          gone = true;
        }
        relay->post([this, run, relay, notes = std::move(outcome.notes), gone]() mutable {
          // Once more through the queue: progress and notes posted before this have all run.
          relay->post([this, run, notes = std::move(notes), gone]() mutable {
            looked(run, std::move(notes), gone);
          });
        });
      });
}

void FolderSorter::looked(const std::shared_ptr<Run>& run, std::vector<FileNote> notes, bool gone) {
  if (!current(run)) return;
  if (gone) {
    end(run, SortState::failed(folderGoneSentence(folderName())));
    return;
  }
  // With no notes on the hub there is nothing to regroup.
  if (!hub_->notes().empty()) hub_->regroup();
  run->notes = std::move(notes);
  // Read once on the GUI thread and handed over by value. grouped asks the control again, so a
  // stop during the grouping still counts there.
  const bool stopped = run->control->stopped();
  const Date now = clock_.now();
  // The catalog is written before the stop is looked at, so the notes of a stopped run are kept
  // too.
  startWork([this, run, relay = relay_, stopped, now] {
    try {
      LibraryNotes::writeCatalog(run->folder, run->notes, run->notesFolder, run->held.get());
    } catch (const std::exception& error) {
      // The plan is made all the same; the next sort looks again at what was not kept.
      logLine("could not write the notes catalog of " + run->folder.string() + ": " + error.what());
    }
    // Let go: a folder held open keeps its drive from being ejected.
    run->held.reset();
    // Stopped before any note came: there is nothing to group. finish is enough here, as the hold
    // was let go just above.
    if (stopped && run->notes.empty()) {
      relay->post([this, run] {
        if (current(run)) finish(SortState::stopped(0, run->files));
      });
      return;
    }
    // An earlier saved plan goes into the build along with the new notes; without one, the build
    // starts from an empty optional.
    const auto saved = ShootCollections::load(run->folder, run->notesFolder);
    std::optional<ShootCollections> earlier;
    if (auto it = saved.find(""); it != saved.end()) earlier = it->second;
    ShootCollections plan = ShootCollections::build(earlier, "", run->notes, now);
    relay->post([this, run, plan = std::move(plan)]() mutable { grouped(run, std::move(plan)); });
  });
}

// Decides whether trips get names. Without a brain, or after a stop, the plan lands with the names
// it has. A run stopped after 30 of 100 files still lands, with its partial set to (30, 100).
void FolderSorter::grouped(const std::shared_ptr<Run>& run, ShootCollections plan) {
  if (!current(run)) return;
  run->plan = std::move(plan);
  const bool stopped = run->control->stopped();
  if (stopped) setPartial(std::make_pair(static_cast<int>(run->notes.size()), run->files));
  if (!run->agent.hasBrain() || stopped) {
    landPlan(run);
    return;
  }
  setState(SortState::naming(0, 0));
  // Only trips qualify, and those whose source is the user are passed over, so a name given by
  // hand is not replaced.
  for (const FootageCollection& collection : run->plan.collections)
    if (collection.source != FootageCollection::Source::user && startsWith(collection.id, "trip-"))
      run->trips.push_back(collection.id);
  nameNext(run, 0);
}

// Names one trip at a time: the answer for one index is applied on the GUI thread and then calls
// this again with the next. Past the last index the plan lands; with no trips that happens on the
// first call.
void FolderSorter::nameNext(const std::shared_ptr<Run>& run, std::size_t index) {
  if (!current(run)) return;
  const int count = static_cast<int>(run->trips.size());
  const bool naming = state_.kind == SortState::Kind::naming;
  if (index >= run->trips.size()) {
    if (naming) setState(SortState::naming(count, count));
    landPlan(run);
    return;
  }
  if (naming) setState(SortState::naming(static_cast<int>(index), count));
  // A copy, so the background step does not read run->plan, which the answers change.
  const std::optional<FootageCollection> trip = run->plan.collection(run->trips[index]);
  if (!trip) {
    nameNext(run, index + 1);
    return;
  }
  const Date now = clock_.now();
  startWork([this, run, relay = relay_, index, trip = *trip, now, stop = stopAll_.get_token()] {
    // The map points into run->notes, which must stay unchanged while this work runs. For a path
    // that occurs twice the first note counts, and a trip's path without a note is skipped.
    std::unordered_map<std::string, const FileNote*> byPath;
    for (const FileNote& note : run->notes) byPath.try_emplace(note.path, &note);
    std::vector<FileNote> tripNotes;
    for (const std::string& path : trip.paths)
      if (auto it = byPath.find(path); it != byPath.end()) tripNotes.push_back(*it->second);
    const std::optional<std::string> dates = Collections::dateRange(tripNotes, now);
    const agent::CollectionFacts facts(trip, tripNotes, true, dates);
    // Takes the token of stopAll_, so that shutDown can end a call it would otherwise wait for.
    const std::optional<agent::AgentAnswer> answer = run->agent.collectionName(facts, stop);
    relay->post([this, run, index, trip, dates, answer] {
      if (!current(run)) return;
      if (answer) {
        if (!answer->rejected.empty())
          logLine("sort naming (" + trip.name + "): " + joined(answer->rejected, "; "));
        // Only a name from the model is applied; with another source, or no answer, the trip keeps
        // its name. The text "Lake weekend" with the dates "May 3" becomes "Lake weekend, May 3".
        if (answer->source == agent::AdviceSource::model)
          run->plan.applySuggestedName(trip.id,
                                       dates ? answer->text + ", " + *dates : answer->text);
      }
      nameNext(run, index + 1);
    });
  });
}

// Publishes the finished plan and everything the user's later operations need. The calls are
// ordered so that the reference, plan, question and hub are in place before the state turns to
// planning and the landed callback runs.
void FolderSorter::landPlan(const std::shared_ptr<Run>& run) {
  const std::string name = folderName();
  const std::optional<MountedVolume> volume = volumeHolding(run->folder);
  // Where it cannot be told, the folder counts as internal.
  const bool internal = services_.isInternal(run->folder).value_or(true);
  const bool card = services_.onCard(run->folder);
  std::string label = "this computer";
  // An external drive or a card is labelled with its volume's name, or with the folder's name when
  // that is missing or blank; other folders get "this computer".
  if (!internal || card) {
    label = volume && !trimWhitespace(volume->name).empty() ? volume->name : name;
  }
  // save needs this reference and answerSplit needs the notes, so both are set before planChanged
  // goes out.
  planRef_ = SortedShootRef{{run->folder}, {label}, "", run->notesFolder, name};
  planNotes_ = run->notes;
  setPlan(run->plan);
  setProblem(std::nullopt);

  std::optional<SplitQuestion> question;
  if (const std::optional<FootageCollection> main = run->plan.mainCollection()) {
    const int months = Collections::periodCount(*main, run->notes, Collections::Period::month);
    const int years = Collections::periodCount(*main, run->notes, Collections::Period::year);
    // Clips from one month leave nothing to split, so there is no question. From November to
    // January it is asked with 3 months and 2 years.
    if (months >= 2)
      question =
          SplitQuestion{main->id, main->name, static_cast<int>(main->paths.size()), months, years};
  }
  setQuestion(question);
  hub_->land(run->plan);
  finish(SortState::planning());
  if (landed) landed();

  const double elapsed = clock_.now().secondsSince1970 - run->started.secondsSince1970;
  // Notifies only after a long enough run and while the app is not in front. Each notification
  // gets an id of its own, and the signal carries the same two texts.
  if (elapsed > notifyAfterSeconds && !services_.desktop->appActive()) {
    Desktop::Notification note;
    note.id = "sort-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    note.title = readyTitle(name);
    note.body = readyBody(static_cast<int>(run->notes.size()));
    services_.desktop->post(note);
    Q_EMIT notified(QString::fromStdString(note.title), QString::fromStdString(note.body));
  }
}

// Passes on changes only, so each hold is matched by one release although both finish and shutDown
// let go.
void FolderSorter::holdAwake(bool hold) {
  if (hold == awake_) return;
  awake_ = hold;
  services_.keepAwake(hold, awakeReason);
}

// ---- The user's operations --------------------------------------------------------------------

void FolderSorter::chooseAndSort(agent::VessikAgent agent) {
  Desktop::FolderQuestion question;
  question.accept = "Sort";
  question.message = chooseMessage;
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // The error code overload reports a failure as false instead of throwing; the dialog then gets
  // no starting folder.
  std::error_code error;
  if (!desktop.isEmpty() && fs::is_directory(desktop.toStdString(), error))
    question.start = desktop.toStdString();
  if (const std::optional<fs::path> folder = services_.desktop->askFolder(question))
    sort(*folder, std::move(agent));
}

// Only asks for the stop. The state changes when a step notices it, and finish then clears the
// stopping flag.
void FolderSorter::stop() {
  if (!state_.busy()) return;
  setStopping(true);
  if (control_) control_->stop();
}

void FolderSorter::answerSplit(std::optional<Collections::Period> period) {
  if (!question_ || !plan_) return;
  // The change is made on a copy because setPlan compares with plan_: edited in place, the two
  // would be equal and planChanged would not go out. rename does the same.
  ShootCollections next = *plan_;
  if (period) Collections::periods(question_->id, *period, planNotes_, next);
  setPlan(next);
  setQuestion(std::nullopt);
  hub_->land(next);
}

void FolderSorter::rename(const std::string& id, const std::string& name) {
  if (!plan_) return;
  const std::optional<FootageCollection> collection = plan_->collection(id);
  if (!collection) return;
  // A blank name is refused, even for a trip whose date range alone would make it not blank.
  if (trimWhitespace(name).empty()) return;
  ShootCollections next = *plan_;
  // The suffix of the present name is put back after the new one, so a trip keeps its dates when
  // the user types only a name. A refused rename leaves the plan as it is.
  if (!next.rename(id, name + renameSuffix(id, collection->name))) return;
  setPlan(next);
  hub_->land(next);
}

void FolderSorter::save() {
  if (!plan_ || !planRef_ || planRef_->roots.empty()) return;
  try {
    ShootCollections::save(*plan_, planRef_->roots.front(), planRef_->notes);
  } catch (const std::exception& error) {
    // The plan stays in place after a failure, so that the user can save again.
    setProblem(saveProblemSentence(describe(error)));
    return;
  }
  RecentSort recent;
  recent.ref = *planRef_;
  recent.items = static_cast<int>(plan_->allPaths().size());
  recent.collections = static_cast<int>(plan_->collections.size());
  // Whole seconds, as the file keeps it: the list in memory equals the list read back.
  recent.date = Date{std::floor(clock_.now().secondsSince1970)};
  // Has to come before the plan is cleared and the callback runs: the list then already holds this
  // sort when the collection opens.
  remember(recent);
  setPlan(std::nullopt);
  setState(SortState::idle());
  if (open) open(recent.ref);
}

void FolderSorter::end(const std::shared_ptr<Run>& run, SortState state) {
  // Only called once the run's work off the GUI thread is over: nothing else reads the hold.
  // A folder held open keeps its drive from being ejected.
  run->held.reset();
  finish(std::move(state));
}

// The common close of a run: sets the final state, clears the stopping flag and lets the computer
// sleep again. Called directly, it expects the folder's hold to be released already; end does that
// first.
void FolderSorter::finish(SortState state) {
  setState(std::move(state));
  setStopping(false);
  holdAwake(false);
}

std::optional<std::string> FolderSorter::statusLine() const {
  // The qualifier is needed, since inside the class the bare name finds the member.
  return app::statusLine(state_, folderName(), stopping_);
}

std::string FolderSorter::folderName() const {
  if (!folder_) return {};
  return sortFolderName(*folder_, volumeHolding(*folder_));
}

// ---- Recent sorts -----------------------------------------------------------------------------

void FolderSorter::saveSorts() {
  try {
    sortsFile_.write(sortsText(sorts_));
  } catch (const std::exception& error) {
    logLine(std::string("could not save the sorts: ") + error.what());
  }
  Q_EMIT sortsWritten();
}

void FolderSorter::remember(RecentSort recent) {
  setSorts(remembering(sorts_, std::move(recent)));
  saveSorts();
}

void FolderSorter::forgetSort(const std::string& path) {
  sorts_ = forgetting(sorts_, path);
  // Told even when nothing went: the list was worked on.
  Q_EMIT sortsChanged();
  saveSorts();
}

void FolderSorter::setSorts(std::vector<RecentSort> sorts) {
  if (sorts == sorts_) return;
  sorts_ = std::move(sorts);
  Q_EMIT sortsChanged();
}

// Hands over the answer about the drive as it is, unknown included, whereas landPlan takes unknown
// for internal.
std::optional<fs::path> FolderSorter::notesFolder(const fs::path& folder) const {
  return app::notesFolder(folder, services_.isInternal(folder), services_.onCard(folder),
                          services_.userDataFolder);
}

// ---- Setters ----------------------------------------------------------------------------------

void FolderSorter::setState(SortState state) {
  // The setters below share this pattern: an equal value is dropped without a signal, and the
  // member is assigned before the signal, so that a slot reads the new value.
  if (state == state_) return;
  state_ = std::move(state);
  Q_EMIT stateChanged();
  updateStatusLine();
}

void FolderSorter::setFolder(std::optional<fs::path> folder) {
  if (folder == folder_) return;
  folder_ = std::move(folder);
  Q_EMIT folderChanged();
  updateStatusLine();
}

void FolderSorter::setTotal(int total) {
  if (total == total_) return;
  total_ = total;
  Q_EMIT totalChanged();
}

void FolderSorter::setInCloud(int inCloud) {
  if (inCloud == inCloud_) return;
  inCloud_ = inCloud;
  Q_EMIT inCloudChanged();
}

void FolderSorter::setPlan(std::optional<ShootCollections> plan) {
  if (plan == plan_) return;
  plan_ = std::move(plan);
  Q_EMIT planChanged();
}

void FolderSorter::setQuestion(std::optional<SplitQuestion> question) {
  if (question == question_) return;
  question_ = std::move(question);
  Q_EMIT questionChanged();
}

void FolderSorter::setProblem(std::optional<std::string> problem) {
  if (problem == problem_) return;
  problem_ = std::move(problem);
  Q_EMIT problemChanged();
}

// State, folder and stopping are the status line's three inputs, so the setter of each refreshes
// it.
void FolderSorter::setStopping(bool stopping) {
  if (stopping == stopping_) return;
  stopping_ = stopping;
  Q_EMIT stoppingChanged();
  updateStatusLine();
}

void FolderSorter::setPartial(std::optional<std::pair<int, int>> partial) {
  if (partial == partial_) return;
  partial_ = partial;
  Q_EMIT partialChanged();
}

// Compares with the line last sent out, so a change of input that leaves the words alone stays
// silent.
void FolderSorter::updateStatusLine() {
  std::optional<std::string> line = statusLine();
  if (line == statusLine_) return;
  statusLine_ = std::move(line);
  Q_EMIT statusLineChanged();
}

QVariantMap FolderSorter::stateMap() const { return sortStateValue(state_); }

// Taken from the map, so that the name and the map's kind cannot differ.
QString FolderSorter::stateName() const { return stateMap().value("kind").toString(); }

QVariantList FolderSorter::planRows() const { return planRowsValue(plan_); }

// The same count that save records as the sort's items; 0 without a plan.
int FolderSorter::planFiles() const {
  return plan_ ? static_cast<int>(plan_->allPaths().size()) : 0;
}

QVariant FolderSorter::questionValue() const { return splitQuestionValue(question_); }

QVariant FolderSorter::partialValue() const { return app::partialValue(partial_); }

// Any text other than "month" or "year", an empty one included, declines the split and dismisses
// the question.
void FolderSorter::answer(const QString& period) {
  if (period == "month")
    answerSplit(Collections::Period::month);
  else if (period == "year")
    answerSplit(Collections::Period::year);
  else
    answerSplit(std::nullopt);
}

// Goes through the text written to the file, so the rows carry the same keys as the stored list.
// Text that is not a JSON array would give an empty list.
QVariantList FolderSorter::sortsValue() const {
  return QJsonDocument::fromJson(QByteArray::fromStdString(sortsText(sorts_)))
      .array()
      .toVariantList();
}

}  // namespace vessik::app
