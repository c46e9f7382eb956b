// The run: from the journals of earlier jobs through preparation, space and write checks, copying
// in verified batches and the card's re-check to the verdict. Runs on the run's own thread, which
// plans each batch (folders, names, the partial names listed in the journal ahead), asks the card
// to be read ahead (card_read_ahead.cpp), hands every item to copyItem (copy_item.cpp) and each
// written batch to the commit (commit_batch.cpp); once the card is read no more, a thread of its
// own looks at the card again while the last manifests are written. It hands on the summary, its
// last event.

#include "engine/backup/run/run.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/camera/folder_pattern.hpp"
#include "engine/backup/plan/group_suffix.hpp"
#include "engine/backup/plan/plan.hpp"
#include "engine/backup/plan/refusal.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/run/name_set.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/run/run_threads.hpp"
#include "engine/backup/store/card_lock.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/joined_threads.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"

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

// The run's body; its last event, the summary, comes back as emitted, shared with the event
// queue rather than copied (it lists every file dated by its modification date).
EngineEvent carryRun(const EngineContext& context, const RunRequest& request, RunControl& control,
                     const Emit& emit) {
  // Its waits for another writer's lock (the card's, replay, the manifests) end at its stop.
  const ListeningToLockWaits listening(control);
  // Before the plan: a run of the card still under way holds partial files at the names this one
  // would plan, and its files are found on the copies once it has ended.
  const CardLock card(context.journalDirectory, *request.mediaSource(), request.jobId);
  const VolumeInspector& volumes = *context.volumes;
  JobJournal::replay(context.journalDirectory, volumes);
  PreparedRun prepared = prepareRun(context, request, emit);

  std::vector<Destination> copies;
  for (const Destination& destination : request.destinations) {
    if (!prepared.mounted[destination.copy]) continue;
    copies.push_back(destination);
    if (auto planned = prepared.volumes.find(destination.copy); planned != prepared.volumes.end()) {
      copies.back().volume = planned->second;
    }
  }

  // Every copy's space before any write test, then every write test before anything else.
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
  // Every copy held from here on: all its writes go through its held root, so none lands in a
  // mount point folder its drive has left.
  CopyAnchors anchors(copies, volumes);
  for (const Destination& destination : copies) {
    if (anchors.goneBeforeCarry(destination.copy)) continue;  // lost below, before any write
    if (!anchors.held(destination.copy) ||
        !canWriteIn(anchors.through(destination.copy, destination.url))) {
      refuse(EngineError::notWritable(destination.copy), emit);
    }
  }

  fs::create_directories(context.journalDirectory);
  // Held for the whole run, so that no other job's recovery takes this run's partial files for
  // an interrupted job's.
  std::optional<JobLock> lock = JobLock::tryAcquire(context.journalDirectory, request.jobId);
  if (!lock) {
    throw std::system_error(EBUSY, std::generic_category(),
                            "job " + request.jobId + " is already running");
  }
  JobJournal::recover(context.journalDirectory, request.jobId, volumes);

  RunState state(request.jobId);
  // What the journal names on a copy is the job's on the drive held here, and only there.
  for (const Destination& destination : copies) {
    if (!anchors.held(destination.copy)) continue;
    const fs::path root = anchors.through(destination.copy, destination.url);
    if (std::optional<std::string> volume = volumes.volumeUUID(root)) {
      state.journal.drives[destination.url.string()] = *volume;
    }
  }
  state.journal.save(context.journalDirectory);

  std::shared_ptr<MediaSource> source = request.mediaSource();
  const fs::path staging = context.journalDirectory / ("staging-" + request.jobId);
  StagingFolder stagingFolder(*source, staging);

  RunContext run(context, request, copies, source, staging, prepared, state, control, emit);
  run.anchors = std::move(anchors);
  for (const Destination& destination : copies) {
    if (run.anchors.goneBeforeCarry(destination.copy)) state.lost.insert(destination.copy);
  }
  std::int64_t total = 0;
  for (std::size_t i = 0; i < prepared.items.size(); ++i) total += prepared.items.sizeAt(i);

  // Files whose names cannot be carried fail on every copy, so the card is never called clear.
  for (const std::string& shown : prepared.invalidNames) {
    for (const Destination& destination : copies) {
      run.setCheck(destination.copy, shown, CopyCheck::mismatch);
      state.failed.push_back(FailedFile{shown, destination.copy});
      run.emitFile(destination.copy, shown, "", CopyCheck::mismatch);
    }
  }

  // The names each copy's folders held when first looked at, with the names this run claimed in
  // them since (a name, not a whole path, a file: the card's size does not make them weigh): a
  // folder is listed once, however many names are tried in it (a card whose folders share their
  // names tries many). A name taken later by someone else is found when the file is placed, which
  // then takes the next free one.
  std::unordered_map<std::string, NameSet> listed;
  // Whether some folder's names hold one that ends as a partial file's does: until one does, no
  // partial name can be taken, and none is made to be looked up (copies seldom hold partials).
  bool anyPartialName = false;
  const auto noteName = [&anyPartialName](NameSet& names, std::string_view name) {
    names.insert(name);
    if (name.ends_with(JobJournal::partialSuffix)) anyPartialName = true;
  };
  const auto namesOn = [&](int copy, const fs::path& folder) -> NameSet& {
    auto [names, added] = listed.try_emplace(std::to_string(copy) + ":" + folder.string());
    if (added) {
      for (const std::string& name : fileOps().namesIn(run.onCopy(copy, folder))) {
        noteName(names->second, name);
      }
    }
    return names->second;
  };
  // The group's folder on each copy (none where the folder is not one inside the copy): every
  // member's name lies in it, so its names are found once a group and each name tried is text.
  std::map<int, NameSet*> groupNames;
  std::string partialName;  // the name looked up by takenIn, its buffer kept
  const auto takenIn = [&partialName, &anyPartialName](const NameSet* names,
                                                       const std::string& name) {
    // A name that is not one safe component is never taken: no file is made under it.
    if (!names || name.find('/') != std::string::npos || !isContainedRelativePath(name)) {
      return false;
    }
    if (names->contains(name)) return true;
    if (!anyPartialName) return false;
    partialName.clear();
    appendPartialName(partialName, name);
    return names->contains(partialName);
  };
  // The suffix searches, by the folder's names.
  std::unordered_map<const NameSet*, GroupSuffixes> suffixSearches;

  // Copies the planned items: their partial names listed in one journal save first, then each
  // item carried, and the batch committed at its end (or after a simulated crash).
  // Items are made whole from the packed ones as they are planned, each for its batch.
  GroupOrder groups = groupOrderOf(prepared.items);
  const std::vector<std::uint32_t>& order = groups.items;
  // The card is read ahead of the copying, readAheadBytes from the given item on, so that it is
  // being read while the drives sync and read back the batch before. Only items that will be read
  // are asked for; the rest of a large file is read ahead while it is copied.
  std::size_t askedUpTo = 0;
  SourceFile asked;  // the source's file asked for, its texts' room kept for the next
  const auto readCardAhead = [&](std::size_t from) {
    std::int64_t budget = readAheadBytes;
    for (std::size_t i = from; i < order.size() && budget > 0; ++i) {
      const std::int64_t bytes = std::min(prepared.items.sizeAt(order[i]), budget);
      budget -= bytes;
      if (i < askedUpTo) continue;
      askedUpTo = i + 1;
      if (run.writesNeeded() == 0) continue;
      // Only the source's file is made whole: the item's other texts are not needed here.
      const std::int64_t size = prepared.items.sizeAt(order[i]);
      prepared.items.fileAt(order[i], asked);
      // A text: the reading thread makes the path of it, not this one.
      std::optional<std::string> local = source->localFileText(asked);
      if (!local) continue;
      // A small file is read whole and hashed on the reading thread; the run's own thread then
      // only writes it. One the copies may hold by its fingerprint is not read at all.
      if (size <= static_cast<std::int64_t>(run.cardAhead.largest()) && !asked.fingerprint) {
        run.cardAhead.add(std::string(prepared.items.relAt(order[i])), std::move(*local),
                          run.heldCandidates(size, asked));
      } else {
        readAhead(fs::path(std::move(*local)), bytes);
      }
    }
  };

  // The items of the coming batch, each group's folder and suffixes decided when its first member
  // is planned: items join until the batch holds the run's bound of writes or batchByteLimit
  // bytes.
  std::size_t groupIndex = 0, memberIndex = 0;
  std::size_t nextIndex = 0;  // in order, of the first item not planned yet
  std::string folder;
  std::map<int, std::string> suffixes;
  // A batch copied, its items kept for the batch planned next: their places' room is reused.
  std::vector<PlannedItem> spent;
  // The items made whole, oldest first: one that no plan or write holds any more is made again
  // over its texts' room (a card of many small files makes one for every file). At most
  // keptItems are kept: one held long is let go, not waited for.
  constexpr std::size_t keptItems = 4096;
  std::deque<std::shared_ptr<BackupItem>> madeItems;
  const auto makeItem = [&](std::size_t i) {
    std::shared_ptr<BackupItem> item;
    if (!madeItems.empty() && madeItems.front().use_count() == 1) {
      item = std::move(madeItems.front());
      madeItems.pop_front();
      // Its last other holder may have let go on another thread (a checker, the placing
      // thread): what that one read of it comes before it is written over here.
      std::atomic_thread_fence(std::memory_order_acquire);
      prepared.items.assign(i, *item);
    } else {
      item = std::make_shared<BackupItem>(prepared.items[i]);
      if (madeItems.size() == keptItems) madeItems.pop_front();
    }
    madeItems.push_back(item);
    return std::shared_ptr<const BackupItem>(std::move(item));
  };
  const auto planBatch = [&] {
    std::vector<PlannedItem> planned = std::move(spent);
    std::size_t count = 0;
    std::size_t plannedWrites = 0;
    std::int64_t plannedBytes = 0;
    while (groupIndex < groups.size() && plannedWrites < run.handles.batchWrites &&
           plannedBytes < batchByteLimit) {
      const std::span<const std::uint32_t> group = groups[groupIndex];
      std::shared_ptr<const BackupItem> member = makeItem(group[memberIndex]);
      if (memberIndex == 0) {
        const BackupItem& lead = *member;
        const CameraProfile& leadProfile = request.profileForPath(lead.rel);
        const std::string leadFolder = renderFolderPattern(
            leadProfile.folderPattern, lead.date, leadProfile, request.timeZone,
            cardFolderOf(lead.rel), request.monthLocale, request.placeName(lead.place));
        // Most groups go into the folder of the group before: its names are found by its text.
        if (groupNames.empty() || leadFolder != folder) {
          groupNames.clear();
          for (const Destination& destination : copies) {
            const std::optional<fs::path> inFolder =
                finalTargetPath(destination.url, leadFolder, "_");
            groupNames[destination.copy] =
                inFolder ? &namesOn(destination.copy, inFolder->parent_path()) : nullptr;
          }
        }
        folder = leadFolder;
        // One suffix per copy for the whole group, so that files belonging together keep
        // matching names: the first at which no member's name is claimed, taken or held by a
        // partial file. Each copy's is set anew.
        for (const Destination& destination : copies) {
          NameSet* names = groupNames[destination.copy];
          const auto taken = [&](const std::string& name) { return takenIn(names, name); };
          suffixes[destination.copy] = suffixFor(
              suffixSearches[names].firstFree(leadProfile.prefix, prepared.items, group, taken));
        }
      }

      const std::string& prefix = request.profileForPath(member->rel).prefix;
      PlannedItem& next = count < planned.size() ? planned[count] : planned.emplace_back();
      ++count;
      next.places.clear();
      next.places.reserve(copies.size());
      for (const Destination& destination : copies) {
        NameSet* names = groupNames[destination.copy];
        std::string name =
            finalFileName(prefix, member->stem, suffixes[destination.copy], member->ext);
        if (names && name.find('/') == std::string::npos && isContainedRelativePath(name)) {
          noteName(*names, name);
        }
        if (std::optional<std::string> target =
                finalTargetText(destination.url.native(), folder, name)) {
          std::string partial = partialPathText(*target);
          next.places.push_back(
              PlannedPlace{destination.copy, std::move(*target), std::move(partial)});
        }
      }
      const int writes = run.writesNeeded();
      plannedWrites += static_cast<std::size_t>(writes);
      if (writes > 0) plannedBytes += member->size;
      next.item = std::move(member);
      ++nextIndex;
      if (++memberIndex == group.size()) {
        ++groupIndex;
        memberIndex = 0;
      }
    }
    planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(count), planned.end());
    return planned;
  };

  // The card looked at again on a thread of its own while the last manifests are written, and the
  // summary's lists of the items made by whichever of the two threads is free first: the items
  // stay as they are until both are done.
  CardSnapshot after;
  std::optional<ItemLists> lists;
  std::exception_ptr lookFailed, listsFailed;
  std::atomic<bool> listsTaken{false};
  const auto makeLists = [&] {
    if (listsTaken.exchange(true)) return;
    try {
      lists = itemListsOf(request, prepared.items);
    } catch (...) {
      listsFailed = std::current_exception();
    }
  };
  const auto look = [&] {
    try {
      after = source->snapshot();
    } catch (...) {
      lookFailed = std::current_exception();
    }
    makeLists();
  };
  JoinedThreads looking;

  try {
    // The card's first files are read while the first batches are planned and announced.
    readCardAhead(0);
    // Each batch's partial names are saved in the journal before its first file is made: the
    // first batch's on their own, every later batch's with the records of the batch before it,
    // which is planned while that one is committed. A batch that makes no file saves nothing.
    std::vector<PlannedItem> planned = planBatch();
    run.announcePartials(planned);
    // Each batch is planned two ahead of its copying: the journal save of a commit, which runs
    // while the run copies on, names the partials of the batch after the next one.
    std::vector<PlannedItem> following = planBatch();
    run.listPartialsAhead(following);
    while (!planned.empty()) {
      readCardAhead(nextIndex - following.size() - planned.size());
      for (PlannedItem& next : planned) {
        const BackupItem& member = *next.item;
        RunContext::CopyResult copied = run.copyItem(next);
        const bool wrote = !copied.pending.empty();
        run.joinBatch(std::move(copied));
        if (wrote) run.batchBytes += member.size;

        state.bytesDone += member.size;
        run.emitProgress(total);
        run.recordPlaced(false);

        // The commit before a simulated crash records what it placed in the manifests too.
        const bool crash = context.hooks.crashAfter && context.hooks.crashAfter(member.rel);
        if (crash) {
          run.settleMade();
          run.commitPending();
          run.recordPlaced(true);
        }
        if (context.hooks.crashAfter && context.hooks.crashAfter(member.rel)) {
          run.saveJournalIfChanged();
          throw EngineError::simulatedCrash();
        }
      }
      // The batch's last small files are made while the next batch is planned.
      run.handOverMade();
      // The batch is synced and read back while the following one is copied; the batch before
      // it is placed meanwhile, its journal save naming the partials of the batch after next.
      std::vector<PlannedItem> later = planBatch();
      readCardAhead(nextIndex - later.size() - following.size());
      run.listPartialsAhead(later);
      run.settleMade();
      run.commitInTurn();
      spent = std::exchange(planned, std::exchange(following, std::move(later)));
    }
    run.finishCommit();
    // The card is read no more: only the planning needed these.
    groups = {};
    listed = {};
    madeItems = {};
    if (!looking.start(look)) look();
    run.recordPlaced(true);
    if (run.recordingStopped) throw EngineError::stopped();
  } catch (const EngineError& error) {
    looking.join();
    // Every file already written completely is still verified, placed and recorded.
    if (error.kind() == EngineError::Case::stopped) {
      run.commitPending();
      run.recordPlaced(true);
      run.unlistNeverMade();
      run.saveJournalIfChanged();
    }
    throw;
  }
  // What only the copying needed goes before the summary is made: with a card of many small
  // files, these are a good part of the run's memory.
  for (auto& [copy, held] : prepared.bySize) held = HeldFiles();
  emit(EngineEvent::copyDone());

  makeLists();
  looking.join();
  if (lookFailed) std::rethrow_exception(lookFailed);
  if (listsFailed) std::rethrow_exception(listsFailed);
  const bool match =
      after.count == prepared.before.count && after.listingHash == prepared.before.listingHash;
  emit(EngineEvent::cardCheck(CardCheckEvent{after.count, match}));

  // A copy counts only where the user and the next run will look for it.
  run.loseCopiesGone();
  std::vector<int> verified;
  for (const Destination& destination : copies) {
    if (state.lost.contains(destination.copy) || !prepared.invalidNames.empty()) continue;
    bool holdsAll = true;
    for (std::size_t i = 0; i < prepared.items.size() && holdsAll; ++i) {
      auto check = run.checkOfItem(destination.copy, i);
      holdsAll = check == CopyCheck::ok || check == CopyCheck::alreadyPresent;
    }
    if (holdsAll) verified.push_back(destination.copy);
  }

  if (!state.journal.partials.empty() || !state.journal.placed.empty()) {
    // The next run's recovery removes what is left once the copy's drive is back, and its replay
    // records the placed files a manifest could not take.
    state.journal.finished = true;
    state.journal.save(context.journalDirectory);
  } else {
    ::unlink(JobJournal::fileURL(context.journalDirectory, request.jobId).c_str());
  }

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
  summary.dateFallbacks = std::move(lists->dateFallbacks);
  summary.clipGaps = std::move(lists->clipGaps);
  summary.bytesCopied = state.bytesCopied;
  // The card's items and each copy's checks go before the summary is handed on: its reader may
  // write all of it out at once (a line of JSON naming every file), and never holds both.
  prepared.items = {};
  state.checks = {};
  EngineEvent done = EngineEvent::summary(std::move(summary));
  emit(done);
  return done;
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
