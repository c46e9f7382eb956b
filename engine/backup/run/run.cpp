// The verified run's body as its steps: take the card, recover, plan, refuse early, hold the
// copies, carry in verified batches, finish with the card's second look and the verdict. On the
// run's own thread; the card's second look runs on a thread of its own while the last manifests
// are written.

#include "engine/backup/run/run.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "engine/backup/plan/plan.hpp"
#include "engine/backup/plan/refusal.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/run/batch_planner.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/run/run_threads.hpp"
#include "engine/backup/store/card_lock.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/core/joined_threads.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

constexpr std::string_view writeTestName = ".vessik-write-test";

// Whether a file can be made directly in the folder: ".vessik-write-test" holding "ok", removed
// again at once.
bool canWriteIn(const fs::path& folder) {
  const fs::path test = folder / writeTestName;
  int fd = ::open(test.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, "ok", 2) == 2;
  ::close(fd);
  ::unlink(test.c_str());
  return written;
}

// A phone's staging folder goes with the run however the run ends.
class StagingFolder {
 public:
  StagingFolder(const MediaSource& source, fs::path folder)
      : folder_(std::move(folder)), made_(source.isPhone()) {
    if (made_) fs::create_directories(folder_);
  }
  ~StagingFolder() {
    if (!made_) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

 private:
  fs::path folder_;
  bool made_;
};

// What the summary lists of the card's items.
struct ItemLists {
  std::vector<std::string> dateFallbacks;  // the items dated by their modification date
  std::vector<ClipGap> clipGaps;
};

ItemLists itemListsOf(const RunRequest& request, const PackedItems& items) {
  ItemLists lists;
  // Counted first: the list may name every file of the card, and is not grown by doubling.
  std::size_t fallbacks = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items.dateSourceAt(i) == DateSource::fileModified) ++fallbacks;
  }
  lists.dateFallbacks.reserve(fallbacks);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items.dateSourceAt(i) == DateSource::fileModified) {
      lists.dateFallbacks.emplace_back(items.relAt(i));
    }
  }
  lists.clipGaps = clipGaps(request, items);
  return lists;
}

}  // namespace

HandleBounds handleBounds(std::size_t openFileLimit, std::size_t writesAtMost) {
  const std::size_t budget = openFileLimit > handleMargin ? openFileLimit - handleMargin : 0;
  HandleBounds bounds;
  bounds.readBackFiles = std::clamp<std::size_t>(budget / 8, 1, readBackFilesLimit);
  const std::size_t forWrites = budget > bounds.readBackFiles ? budget - bounds.readBackFiles : 0;
  const std::size_t writesBound =
      writesAtMost == 0 ? batchWriteLimit : std::min(writesAtMost, batchWriteLimit);
  bounds.batchWrites = std::clamp<std::size_t>(forWrites / 2, 1, writesBound);
  if (forWrites >= 3 * bounds.batchWrites) bounds.batchesChecked = 2;
  return bounds;
}

std::int64_t internalFloor(std::optional<std::int64_t> totalBytes) {
  if (!totalBytes) return internalFloorCap;
  return std::min(*totalBytes / 10, internalFloorCap);
}

namespace {

// The copies whose drive is there, in request order, each with its volume as planned.
std::vector<Destination> copiesThere(const RunRequest& request, PreparedRun& prepared) {
  std::vector<Destination> copies;
  for (const Destination& destination : request.destinations) {
    if (!prepared.mounted[destination.copy]) continue;
    copies.push_back(destination);
    if (auto planned = prepared.volumes.find(destination.copy); planned != prepared.volumes.end()) {
      copies.back().volume = planned->second;
    }
  }
  return copies;
}

// Refuses the run, before anything is written, when a copy lacks the space the plan needs there
// (or would leave the computer's own disk too full): every copy's space is asked before any
// write test.
void refuseWithoutSpace(const EngineContext& context, const RunRequest& request,
                        const PreparedRun& prepared, const std::vector<Destination>& copies,
                        const Emit& emit) {
  const VolumeInspector& volumes = *context.volumes;
  const std::map<int, std::int64_t> needed = neededBytes(request, prepared);
  for (const Destination& destination : copies) {
    auto bytes = needed.find(destination.copy);
    const std::int64_t need = static_cast<std::int64_t>(
        static_cast<double>(bytes == needed.end() ? 0 : bytes->second) * 1.05);
    const std::optional<std::int64_t> free = volumes.freeBytes(destination.url);
    if (!free) continue;
    if (*free < need) refuse(EngineError::notEnoughSpace(destination.copy, need, *free), emit);
    if (volumes.isInternal(destination.url) && !request.allowLowSpaceOnThisMac &&
        *free - need < internalFloor(volumes.totalBytes(destination.url))) {
      refuse(EngineError::internalDiskFloor(destination.copy, need, *free), emit);
    }
  }
}

// Every copy held from here on: all its writes go through its held root, so none lands in a
// mount point folder its drive has left. Refuses the run when a copy still there cannot be
// written.
CopyAnchors holdCopies(const std::vector<Destination>& copies, const VolumeInspector& volumes,
                       const Emit& emit) {
  CopyAnchors anchors(copies, volumes);
  for (const Destination& destination : copies) {
    if (anchors.goneBeforeCarry(destination.copy)) continue;  // lost below, before any write
    if (!anchors.held(destination.copy) ||
        !canWriteIn(anchors.through(destination.copy, destination.url))) {
      refuse(EngineError::notWritable(destination.copy), emit);
    }
  }
  return anchors;
}

// The job's lock, held for the whole run, so that no other job's recovery takes this run's
// partial files for an interrupted job's; then what this job left of an interrupted run is
// recovered.
JobLock takeJob(const EngineContext& context, const RunRequest& request) {
  fs::create_directories(context.journalDirectory);
  std::optional<JobLock> lock = JobLock::tryAcquire(context.journalDirectory, request.jobId);
  if (!lock) {
    throw std::system_error(EBUSY, std::generic_category(),
                            "job " + request.jobId + " is already running");
  }
  JobJournal::recover(context.journalDirectory, request.jobId, *context.volumes);
  return std::move(*lock);
}

// The job's first journal, saved before anything is copied: what it names on a copy is the job's
// on the drive held here, and only there.
void startJournal(const EngineContext& context, const std::vector<Destination>& copies,
                  const CopyAnchors& anchors, RunState& state) {
  for (const Destination& destination : copies) {
    if (!anchors.held(destination.copy)) continue;
    const fs::path root = anchors.through(destination.copy, destination.url);
    if (std::optional<std::string> volume = context.volumes->volumeUUID(root)) {
      state.journal.drives[destination.url.string()] = *volume;
    }
  }
  state.journal.save(context.journalDirectory);
}

// Files whose names cannot be carried fail on every copy, so the card is never called clear.
void failUncarriedNames(RunContext& run, const PreparedRun& prepared,
                        const std::vector<Destination>& copies) {
  for (const std::string& shown : prepared.invalidNames) {
    for (const Destination& destination : copies) {
      run.copyChecks.set(destination.copy, shown, CopyCheck::mismatch);
      run.state.failed.push_back(FailedFile{shown, destination.copy});
      run.events.file(destination.copy, shown, "", CopyCheck::mismatch);
    }
  }
}

// The card read ahead of the copying, readAheadBytes from a given item on, so that it is being
// read while the drives sync and read back the batch before. Only items that will be read are
// asked for; the rest of a large file is read ahead while it is copied.
class CardAsker {
 public:
  CardAsker(RunContext& run, const BatchPlanner& plan) : run_(run), plan_(plan) {}

  void askFrom(std::size_t from) {
    const std::vector<std::uint32_t>& order = plan_.order();
    const PackedItems& items = run_.prepared.items;
    std::int64_t budget = readAheadBytes;
    for (std::size_t i = from; i < order.size() && budget > 0; ++i) {
      const std::int64_t bytes = std::min(items.sizeAt(order[i]), budget);
      budget -= bytes;
      if (i < askedUpTo_) continue;
      askedUpTo_ = i + 1;
      if (run_.copyChecks.writesNeeded() == 0) continue;
      // Only the source's file is made whole: the item's other texts are not needed here.
      const std::int64_t size = items.sizeAt(order[i]);
      items.fileAt(order[i], asked_);
      // A text: the reading thread makes the path of it, not this one.
      std::optional<std::string> local = run_.source->localFileText(asked_);
      if (!local) continue;
      // A small file is read whole and hashed on the reading thread; the run's own thread then
      // only writes it. One the copies may hold by its fingerprint is not read at all.
      if (size <= static_cast<std::int64_t>(run_.cardAhead.largest()) && !asked_.fingerprint) {
        run_.cardAhead.add(std::string(items.relAt(order[i])), std::move(*local),
                           run_.heldCandidates(size, asked_));
      } else {
        readAhead(fs::path(std::move(*local)), bytes);
      }
    }
  }

 private:
  RunContext& run_;
  const BatchPlanner& plan_;
  std::size_t askedUpTo_ = 0;
  SourceFile asked_;  // the source's file asked for, its texts' room kept for the next
};

// The card looked at again on a thread of its own while the last manifests are written, and the
// summary's lists of the items made by whichever of the two threads is free first: the items
// stay as they are until both are done.
class CardLookAgain {
 public:
  CardLookAgain(const RunRequest& request, const PackedItems& items, MediaSource& source)
      : request_(request), items_(items), source_(source) {}

  void start() {
    if (!looking_.start([this] { look(); })) look();
  }
  /// Waits for the look, with the lists made here when its thread has not begun them; throws
  /// what either failed with.
  void finish() {
    makeLists();
    looking_.join();
    if (lookFailed_) std::rethrow_exception(lookFailed_);
    if (listsFailed_) std::rethrow_exception(listsFailed_);
  }
  void join() { looking_.join(); }

  CardSnapshot after;
  std::optional<ItemLists> lists;

 private:
  void makeLists() {
    if (listsTaken_.exchange(true)) return;
    try {
      lists = itemListsOf(request_, items_);
    } catch (...) {
      listsFailed_ = std::current_exception();
    }
  }
  void look() {
    try {
      after = source_.snapshot();
    } catch (...) {
      lookFailed_ = std::current_exception();
    }
    makeLists();
  }

  const RunRequest& request_;
  const PackedItems& items_;
  MediaSource& source_;
  std::exception_ptr lookFailed_, listsFailed_;
  std::atomic<bool> listsTaken_{false};
  JoinedThreads looking_;  // last: joined before what its thread touches goes
};

// One planned item carried to the copies, its writes joining the batch.
void carryItem(RunContext& run, PlannedItem& next, std::int64_t total) {
  const EngineHooks& hooks = run.context.hooks;
  const BackupItem& member = *next.item;
  RunContext::CopyResult copied = run.copyItem(next);
  const bool wrote = !copied.pending.empty();
  run.joinBatch(std::move(copied));
  if (wrote) run.batchBytes += member.size;

  run.state.bytesDone += member.size;
  run.events.progress(total);
  run.recordPlaced(false);

  // The commit before a simulated crash records what it placed in the manifests too.
  const bool crash = hooks.crashAfter && hooks.crashAfter(member.rel);
  if (crash) {
    run.settleMade();
    run.commitPending();
    run.recordPlaced(true);
  }
  if (hooks.crashAfter && hooks.crashAfter(member.rel)) {
    run.journal.saveIfChanged();
    throw EngineError::simulatedCrash();
  }
}

// Copies every planned item in verified batches, then starts the card's second look. A stop
// still verifies, places and records every file already written completely.
void carry(RunContext& run, BatchPlanner& plan, CardAsker& readsAhead, CardLookAgain& lookAgain,
           std::int64_t total) {
  try {
    // The card's first files are read while the first batches are planned and announced.
    readsAhead.askFrom(0);
    // Each batch's partial names are saved in the journal before its first file is made: the
    // first batch's on their own, every later batch's with the records of the batch before it,
    // which is planned while that one is committed. A batch that makes no file saves nothing.
    std::vector<PlannedItem> planned = plan.next();
    run.journal.announce(planned, run.copyChecks.live());
    // Each batch is planned two ahead of its copying: the journal save of a commit, which runs
    // while the run copies on, names the partials of the batch after the next one.
    std::vector<PlannedItem> following = plan.next();
    run.journal.listAhead(following, run.copyChecks.live());
    while (!planned.empty()) {
      readsAhead.askFrom(plan.plannedCount() - following.size() - planned.size());
      for (PlannedItem& next : planned) carryItem(run, next, total);
      // The batch's last small files are made while the next batch is planned.
      run.handOverMade();
      // The batch is synced and read back while the following one is copied; the batch before
      // it is placed meanwhile, its journal save naming the partials of the batch after next.
      std::vector<PlannedItem> later = plan.next();
      readsAhead.askFrom(plan.plannedCount() - later.size() - following.size());
      run.journal.listAhead(later, run.copyChecks.live());
      run.settleMade();
      run.commitInTurn();
      plan.giveBack(std::exchange(planned, std::exchange(following, std::move(later))));
    }
    run.finishCommit();
    // The card is read no more: only the planning needed these.
    plan.release();
    lookAgain.start();
    run.recordPlaced(true);
    if (run.recordingStopped) throw EngineError::stopped();
  } catch (const EngineError& error) {
    lookAgain.join();
    if (error.kind() == EngineError::Case::stopped) {
      run.commitPending();
      run.recordPlaced(true);
      run.journal.unlistNeverMade();
      run.journal.saveIfChanged();
    }
    throw;
  }
}

// The copies that hold every item verified, on a drive still where the user and the next run
// will look for it.
std::vector<int> verifiedCopies(RunContext& run, const std::vector<Destination>& copies) {
  run.copyChecks.loseCopiesGone();
  std::vector<int> verified;
  for (const Destination& destination : copies) {
    if (run.copyChecks.isLost(destination.copy) || !run.prepared.invalidNames.empty()) continue;
    bool holdsAll = true;
    for (std::size_t i = 0; i < run.prepared.items.size() && holdsAll; ++i) {
      auto check = run.copyChecks.ofItem(destination.copy, i);
      holdsAll = check == CopyCheck::ok || check == CopyCheck::alreadyPresent;
    }
    if (holdsAll) verified.push_back(destination.copy);
  }
  return verified;
}

// The journal kept, marked finished, while it names what the next run must finish; else deleted.
void endJournal(const EngineContext& context, RunState& state) {
  if (!state.journal.partials.empty() || !state.journal.placed.empty()) {
    // The next run's recovery removes what is left once the copy's drive is back, and its replay
    // records the placed files a manifest could not take.
    state.journal.finished = true;
    state.journal.save(context.journalDirectory);
  } else {
    ::unlink(JobJournal::fileURL(context.journalDirectory, state.journal.jobId).c_str());
  }
}

// The card's check, the verdict and the summary, its last event.
EngineEvent finish(RunContext& run, const std::vector<Destination>& copies,
                   CardLookAgain& lookAgain, std::int64_t total) {
  const RunRequest& request = run.request;
  PreparedRun& prepared = run.prepared;
  RunState& state = run.state;
  // What only the copying needed goes before the summary is made: with a card of many small
  // files, these are a good part of the run's memory.
  for (auto& [copy, held] : prepared.bySize) held = HeldFiles();
  run.events.send(EngineEvent::copyDone());

  lookAgain.finish();
  const CardSnapshot& after = lookAgain.after;
  const bool match =
      after.count == prepared.before.count && after.listingHash == prepared.before.listingHash;
  run.events.send(EngineEvent::cardCheck(CardCheckEvent{after.count, match}));

  // A copy counts only where the user and the next run will look for it.
  std::vector<int> verified = verifiedCopies(run, copies);
  endJournal(run.context, state);

  RunSummary summary;
  summary.jobId = request.jobId;
  summary.verdict = decideVerdict(match, state.failed, state.lost, verified, request.requiredCopies,
                                  prepared.diskIDs, state.refused);
  summary.requiredCopies = request.requiredCopies;
  summary.media = static_cast<int>(prepared.items.size());
  summary.bytes = total;
  summary.copied = state.copied;
  summary.alreadyPresent = state.alreadyPresent;
  summary.helpersSkipped = prepared.helpers;
  summary.junkSkipped = prepared.junk;
  summary.linksOutside = prepared.linksOutside;
  summary.verifiedCopies = std::move(verified);
  for (const Destination& destination : request.destinations) {
    if (!prepared.mounted[destination.copy]) summary.waitingCopies.push_back(destination.copy);
  }
  summary.lostCopies.assign(state.lost.begin(), state.lost.end());
  summary.sameDiskGroups = prepared.sameDiskGroups;
  summary.failed = state.failed;
  summary.cardCountBefore = prepared.before.count;
  summary.cardCountAfter = after.count;
  summary.cardUntouched = match;
  summary.dateFallbacks = std::move(lookAgain.lists->dateFallbacks);
  summary.clipGaps = std::move(lookAgain.lists->clipGaps);
  summary.bytesCopied = state.bytesCopied;
  // The card's items and each copy's checks go before the summary is handed on: its reader may
  // write all of it out at once (a line of JSON naming every file), and never holds both.
  prepared.items = {};
  state.checks = {};
  EngineEvent done = EngineEvent::summary(std::move(summary));
  run.events.send(done);
  return done;
}

// The run's body, as its steps; its last event, the summary, comes back as emitted, shared with
// the event queue rather than copied (it lists every file dated by its modification date).
EngineEvent carryRun(const EngineContext& context, const RunRequest& request, RunControl& control,
                     const Emit& emit) {
  // Its waits for another writer's lock (the card's, replay, the manifests) end at its stop.
  const ListeningToLockWaits listening(control);
  // Before the plan: a run of the card still under way holds partial files at the names this one
  // would plan, and its files are found on the copies once it has ended.
  const CardLock card(context.journalDirectory, *request.mediaSource(), request.jobId);
  JobJournal::replay(context.journalDirectory, *context.volumes);
  PreparedRun prepared = prepareRun(context, request, emit);
  const std::vector<Destination> copies = copiesThere(request, prepared);
  refuseWithoutSpace(context, request, prepared, copies, emit);
  CopyAnchors anchors = holdCopies(copies, *context.volumes, emit);
  const JobLock lock = takeJob(context, request);
  RunState state(request.jobId);
  startJournal(context, copies, anchors, state);

  std::shared_ptr<MediaSource> source = request.mediaSource();
  const fs::path staging = context.journalDirectory / ("staging-" + request.jobId);
  StagingFolder stagingFolder(*source, staging);
  RunContext run(context, request, copies, source, staging, prepared, state, control, emit);
  run.anchors = std::move(anchors);
  for (const Destination& destination : copies) {
    if (run.anchors.goneBeforeCarry(destination.copy)) run.copyChecks.giveUp(destination.copy);
  }
  std::int64_t total = 0;
  for (std::size_t i = 0; i < prepared.items.size(); ++i) total += prepared.items.sizeAt(i);
  failUncarriedNames(run, prepared, copies);

  BatchPlanner plan(request, prepared, run.destinations, run.anchors, run.copyChecks,
                    run.handles.batchWrites);
  CardAsker readsAhead(run, plan);
  CardLookAgain lookAgain(request, prepared.items, *source);
  carry(run, plan, readsAhead, lookAgain, total);
  return finish(run, copies, lookAgain, total);
}

}  // namespace

RunSummary performRun(const EngineContext& context, const RunRequest& request, RunControl& control,
                      const Emit& emit) {
  return carryRun(context, request, control, emit).get<EngineEvent::Kind::summary>();
}

EngineEventStream startRun(EngineContext context, RunRequest request,
                           std::shared_ptr<RunControl> control) {
  auto [stream, producer] = EngineEventStream::make();
  if (!control) control = std::make_shared<RunControl>();
  try {
    // The run's own context and request: the caller's may go away while the run goes on.
    RunThreads::start(control, [context = std::move(context), request = std::move(request), control,
                                producer = producer] {
      try {
        carryRun(context, request, *control,
                 [&producer](EngineEvent event) { producer.push(std::move(event)); });
        producer.finish();
      } catch (...) {
        producer.finish(std::current_exception());
      }
    });
  } catch (...) {
    producer.finish(std::current_exception());
  }
  return std::move(stream);
}

void stopAllRuns() { RunThreads::stopAll(); }

}  // namespace vessik
