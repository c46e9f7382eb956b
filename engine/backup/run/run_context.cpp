// The copying phase's partial files on the run's thread: made (their names listed and saved
// first), their writing threads waited for, and deleted again when a stop cuts an item short.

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
      journal(e.journalDirectory, rs.journal),
      control(c),
      events(em, rs),
      copyChecks(rs, p.items, destinations, anchors),
      checkpoint(c, events, journal,
                 [this](std::vector<PartialWriter>& writers) { abandonWriters(writers); }) {
  for (const Destination& destination : destinations) {
    const std::size_t held = std::as_const(*this).heldOn(destination.copy).count();
    if (held > 0) heldBefore_[destination.copy] = held;
  }
}

RunContext::~RunContext() {
  waitForCheck();
  if (placer_) placer_->wait();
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
    if (attempt > 1 || !journal.takeAnnounced(partial)) {
      journal.record.partials.push_back(partial);
      journal.save();
      if (journal.saveFailed) {
        journal.unlist(partial);
        journal.refused = true;
        journal.endIfRefused();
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
        journal.unlist(partial);
        journal.save();
        if (error == ELOOP) throwPartialRefused(dest, partial, error);
        throw fs::filesystem_error("cannot make the folder", fs::path(target).parent_path(),
                                   std::error_code(error, std::generic_category()));
      }
      folderMade = true;
      handle = folders.createIn(at.folder, at.name, O_RDWR);
    }
    if (handle >= 0) return PartialWriter(dest, std::move(target), std::move(partial), handle);
    const int error = errno;
    journal.unlist(partial);
    if (error == EEXIST && attempt < partialAttempts) continue;
    journal.save();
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

bool RunContext::dropPartial(int copy, const fs::path& partial) {
  if (!anchors.held(copy)) return false;  // nothing of this run reached it
  const bool gone = ::unlink(onCopy(copy, partial).c_str()) == 0 || errno == ENOENT;
  // On a drive that went, the deletion may never reach the medium: a recovery makes sure.
  if (!gone || !anchors.stillThere(copy)) return false;
  journal.unlist(partial);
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
  journal.save();
}

}  // namespace vessik
