// The shared pieces of a run's copying phase, all on the run's thread: partial writers, the
// journal's saves, the pause-and-stop checkpoint, checks, file and progress events.

#include "engine/backup/run/run_context.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/job_progress.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

RunContext::RunContext(const EngineContext& e, const RunRequest& r, std::vector<Destination> d,
                       std::shared_ptr<MediaSource> s, fs::path st, PreparedRun& p, RunState& rs,
                       RunControl& c, const Emit& em)
    : context(e),
      request(r),
      destinations(std::move(d)),
      source(std::move(s)),
      sourceRoot(source->resolvedRoot()),
      staging(std::move(st)),
      prepared(p),
      state(rs),
      control(c),
      events(em, rs),
      copyChecks(rs, p.items, destinations, anchors) {
  for (const Destination& destination : destinations) {
    const std::size_t held = std::as_const(*this).heldOn(destination.copy).count();
    if (held > 0) heldBefore_[destination.copy] = held;
  }
}

RunContext::~RunContext() {
  waitForCheck();
  if (placer_) placer_->wait();
}

void RunContext::endIfJournalRefused() const {
  if (journalRefused) {
    throw JournalNotSaved(JobJournal::fileURL(context.journalDirectory, state.journal.jobId));
  }
}

void RunContext::checkpoint(const std::string& rel, Checkpoint where,
                            std::vector<PartialWriter>* writers) {
  if (where == Checkpoint::beforeItem) endIfJournalRefused();
  // The control's lock is held only to read the flags and while waiting, never while an event
  // goes out or a file is touched.
  const RunControl::Flags seen = control.flags();
  if (seen.isPaused && !seen.isStopped) events.send(EngineEvent::paused(ControlEvent{rel}));
  const RunControl::Flags now = control.waitWhilePaused();
  // A commit goes on through a stop: what was written completely is still verified and placed.
  if (!now.isStopped || where == Checkpoint::inCommit) return;
  if (where == Checkpoint::afterChunk) {
    if (writers) abandonWriters(*writers);
    events.send(EngineEvent::stopped(ControlEvent{rel}));
  }
  throw EngineError::stopped();
}

PartialWriter RunContext::openPartialWriter(const Destination& dest, const PlannedItem& planned) {
  const PlannedPlace* place = planned.placeOn(dest.copy);
  if (!place) throw std::invalid_argument("not a folder inside copy " + std::to_string(dest.copy));
  return openPartialAt(dest, place->target, 1);
}

PartialWriter RunContext::openPartialAt(const Destination& dest, std::string target,
                                        int firstAttempt) {
  // The item's folder is made only when the partial file cannot be made for want of it: most
  // items go into a folder made for an item before them.
  bool folderMade = false;
  HeldFolders& folders =
      partialFolders_.try_emplace(dest.copy, anchors.root(dest.copy)).first->second;

  for (int attempt = firstAttempt;; ++attempt) {
    std::string partial = partialPathText(target, attempt);
    // Listed and saved before the file exists: an interruption at any later moment leaves no
    // partial file the journal does not know. The batch's first names were saved together.
    if (attempt > 1 || !announced.erase(partial)) {
      state.journal.partials.push_back(partial);
      saveJournal();
      if (journalSaveFailed) {
        unlist(partial);
        journalRefused = true;
        endIfJournalRefused();
      }
    }

    // A new file only: a partial already there is another job's work in progress (this job's
    // own were recovered before it began), and never a link someone left at that name.
    const FolderAndName at = folderAndName(partial);
    int handle = folders.createIn(at.folder, at.name, O_RDWR);
    // Something other than a folder in the way is told as making the folder tells it. A folder
    // removed under its handle takes no new file either: it is found again by its path.
    if (handle < 0 && (errno == ENOENT || errno == ENOTDIR) && !folderMade) {
      folders.forget(at.folder);
      if (!folders.make(at.folder)) {
        const int error = errno;
        unlist(partial);
        saveJournal();
        if (error == ELOOP) throwPartialRefused(dest, partial, error);
        throw fs::filesystem_error("cannot make the folder", fs::path(target).parent_path(),
                                   std::error_code(error, std::generic_category()));
      }
      folderMade = true;
      handle = folders.createIn(at.folder, at.name, O_RDWR);
    }
    if (handle >= 0) return PartialWriter(dest, std::move(target), std::move(partial), handle);
    const int error = errno;
    unlist(partial);
    if (error == EEXIST && attempt < partialAttempts) continue;
    saveJournal();
    if (error == EEXIST) throw EngineError::notWritable(dest.copy);
    throwPartialRefused(dest, partial, error);
  }
}

void RunContext::throwPartialRefused(const Destination& dest, const std::string& partial,
                                     int error) const {
  // A link on the way to the item's folder: refused with words that name it.
  const AnchoredFolder* root = anchors.root(dest.copy);
  if (error == ELOOP && root) {
    const std::optional<fs::path> folder = root->inside(fs::path(partial).parent_path());
    fs::path link = folder ? fs::path(linkOnTheWay(root->fd(), folder->native())) : fs::path();
    if (!link.empty()) throw LinkOnTheWay(dest.url, std::move(link), dest.label);
  }
  // The system's own error: it tells a full or read-only drive from one that went away.
  throw fs::filesystem_error(
      error == ENAMETOOLONG ? "name too long for the drive" : "cannot create the partial file",
      partial, std::error_code(error, std::generic_category()));
}

const HeldFiles& RunContext::heldOn(int copy) const {
  static const HeldFiles none;
  auto found = prepared.bySize.find(copy);
  return found == prepared.bySize.end() ? none : found->second;
}

bool RunContext::hashFirst(int copy, const BackupItem& item) const {
  return heldOn(copy).seemsToHold(item.size, item.file.fingerprint, item.file.name);
}

void RunContext::announcePartials(const std::vector<PlannedItem>& items) {
  listPartials(items, announced);
  announcedListing_ = ++listing_;
}

void RunContext::listPartialsAhead(const std::vector<PlannedItem>& items) {
  Announced ahead;
  ahead.names = std::exchange(spareListed_, NameSet());
  ahead.listing = ++listing_;
  listPartials(items, ahead.names);
  announcedAhead.push_back(std::move(ahead));
}

void RunContext::listPartials(const std::vector<PlannedItem>& items, NameSet& listed) {
  const std::size_t before = state.journal.partials.size();
  const std::vector<const Destination*> live = copyChecks.live();
  for (const PlannedItem& planned : items) {
    // Also for a copy that seems to hold the item: should its hash say otherwise, the write goes
    // into the batch; a name listed for nothing is passed over by recovery.
    for (const Destination* dest : live) {
      const PlannedPlace* place = planned.placeOn(dest->copy);
      if (!place) continue;
      const std::string& partial = place->partial;
      if (listed.contains(partial) || announced.contains(partial) ||
          std::any_of(announcedAhead.begin(), announcedAhead.end(),
                      [&](const Announced& ahead) { return ahead.names.contains(partial); })) {
        continue;
      }
      listed.insert(partial);
      if (sparePartials_.empty()) {
        state.journal.partials.push_back(partial);
      } else {
        state.journal.partials.push_back(std::move(sparePartials_.back()));
        sparePartials_.pop_back();
        state.journal.partials.back().assign(partial);
      }
    }
  }
  if (state.journal.partials.size() != before) journalUnsaved = true;
}

void RunContext::unlistNeverMade() {
  const bool none =
      announced.empty() && std::all_of(announcedAhead.begin(), announcedAhead.end(),
                                       [](const Announced& ahead) { return ahead.names.empty(); });
  if (!none) {
    std::erase_if(state.journal.partials, [&](const std::string& partial) {
      return announced.contains(partial) ||
             std::any_of(announcedAhead.begin(), announcedAhead.end(),
                         [&](const Announced& ahead) { return ahead.names.contains(partial); });
    });
    journalTrimmed = true;
  }
  announced.clear();
  announcedAhead.clear();
  announcedListing_ = 0;
}

std::optional<std::string> RunContext::encodeJournal() {
  try {
    std::string text = std::move(journalBuffer_);
    encodeJobJournal(state.journal, text, journalTexts_);
    return text;
  } catch (const std::exception& error) {
    logf("could not save the job journal {}: {}",
         JobJournal::fileURL(context.journalDirectory, state.journal.jobId).string(), error.what());
    return std::nullopt;
  }
}

void RunContext::settleSave(bool wait) {
  if (!pendingSave_) return;
  std::future<bool>& saved = pendingSave_->saved;
  if (!wait && saved.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  journalSaveFailed = !saved.get();
  if (journalSaveFailed) {
    // What it would have saved is unsaved still, and what changed since.
    journalUnsaved = journalUnsaved || pendingSave_->unsaved;
    journalTrimmed = journalTrimmed || pendingSave_->trimmed;
  } else {
    savedListing_ = std::max(savedListing_, pendingSave_->listing);
  }
  pendingSave_.reset();
}

void RunContext::saveJournal() {
  settleSave(true);  // saves land in the order they were made
  const std::optional<std::string> text = encodeJournal();
  journalSaveFailed =
      !text || !JobJournal::saveEncoded(context.journalDirectory, state.journal.jobId, *text);
  if (text) journalBuffer_ = std::move(*text);
  if (journalSaveFailed) return;
  journalUnsaved = false;
  journalTrimmed = false;
  savedListing_ = listing_;
}

void RunContext::saveJournalIfChanged() {
  settleSave(true);
  if (journalUnsaved || journalTrimmed) saveJournal();
}

void RunContext::saveJournalIfUnsaved() {
  // The batch's names are in the save still running, or in none that ended: no file of the batch
  // is made before they are on disk.
  settleSave(savedListing_ < announcedListing_);
  if (journalUnsaved || savedListing_ < announcedListing_) saveJournal();
  // A partial file no saved journal lists is never removed by a recovery, and takes its name from
  // every later run: none of the batch is made.
  if (savedListing_ < announcedListing_) {
    journalRefused = true;
    endIfJournalRefused();
  }
}

void RunContext::saveAnnouncedFirst() {
  // Cheap once the names are saved: asked before every file a batch makes.
  if (savedListing_ < announcedListing_) saveJournalIfUnsaved();
}

void RunContext::unlist(const fs::path& partial) {
  auto& partials = state.journal.partials;
  partials.erase(std::remove(partials.begin(), partials.end(), partial.string()), partials.end());
}

bool RunContext::dropPartial(int copy, const fs::path& partial) {
  if (!anchors.held(copy)) return false;  // nothing of this run reached it
  const bool gone = ::unlink(onCopy(copy, partial).c_str()) == 0 || errno == ENOENT;
  // On a drive that went, the deletion may never reach the medium: a recovery makes sure.
  if (!gone || !anchors.stillThere(copy)) return false;
  unlist(partial);
  return true;
}

void RunContext::settleWrites(std::vector<PartialWriter>* writers) {
  for (std::size_t i = 0; i < writeThreads_.size(); ++i) {
    const int error = writeThreads_[i]->wait();
    const WriteOwner owner = std::exchange(writeOwners_[i], WriteOwner{});
    if (error == 0 || owner.handle < 0) continue;
    const auto byHandle = [&owner](const PartialWriter& writer) {
      return writer.isOpen() && writer.handle == owner.handle;
    };
    // The writer is the item's being copied, or that of an item already handed to the batch,
    // which then leaves the batch; either way its partial file stays listed for a recovery.
    PartialWriter* writer = nullptr;
    if (writers) {
      auto found = std::find_if(writers->begin(), writers->end(), byHandle);
      if (found != writers->end()) writer = &*found;
    }
    auto write = batch.end();
    if (!writer) {
      write = std::find_if(batch.begin(), batch.end(),
                           [&](const PendingWrite& pending) { return byHandle(pending.writer); });
      if (write == batch.end()) continue;
      writer = &write->writer;
    }
    const int copy = writer->dest.copy;
    logf("copy {} failed while writing {}: {}", copy, owner.rel, std::strerror(error));
    writer->close();
    copyChecks.lose(copy, owner.rel, refusalOf(copy, error));
    if (write != batch.end()) {
      events.file(copy, owner.rel, write->sha, CopyCheck::driveLost);
      batch.erase(write);
    }
  }
}

void RunContext::abandonWriters(std::vector<PartialWriter>& writers) {
  // No chunk may still be on its way into a file about to go.
  settleWrites(&writers);
  for (PartialWriter& writer : writers) {
    if (!writer.isOpen()) continue;
    writer.close();
    dropPartial(writer.dest.copy, writer.partial);
  }
  saveJournal();
}

}  // namespace vessik
