// Verifying and placing one file the placing thread did not simply move, on the run's thread:
// read back again, copied again at most twice, recorded in the journal, moved. No file counts as
// backed up until it reads back equal to what was read from the card.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

constexpr int readBackAttempts = 3;

// The file's path below the copy's root, "/" between components.
/// file's path below root (root without its trailing "/"s, and one "/"), else file's whole path;
/// a view into file's.
std::string_view pathBelow(const fs::path& root, std::string_view file) {
  std::string_view prefix = root.native();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.remove_suffix(1);
  if (file.size() > prefix.size() && file.starts_with(prefix) && file[prefix.size()] == '/') {
    return file.substr(prefix.size() + 1);
  }
  return file;
}

}  // namespace

std::string RunContext::readBackHash(const PartialWriter& writer, const std::string& rel,
                                     int attempt) const {
  const EngineHooks& hooks = context.hooks;
  const fs::path partial = onCopy(writer.dest.copy, writer.partial);
  if (hooks.corruptWrite && hooks.corruptWrite(rel, writer.dest.copy, attempt)) {
    damageFirstByte(partial);
  }
  return readBackOf(partial);
}

std::string RunContext::readBackOf(const fs::path& file) const {
  try {
    return sha256OfFile(file, request.chunkSize);
  } catch (const std::exception&) {
    return {};  // unreadable counts as different
  }
}

ManifestEntry RunContext::entryFor(const PartialWriter& writer, const BackupItem& item,
                                   const std::string& sha, std::string_view file) {
  ManifestEntry entry;
  if (!spareEntries_.empty()) {
    entry = std::move(spareEntries_.back());
    spareEntries_.pop_back();
  }
  entry.sha256.assign(sha);
  entry.path.assign(pathBelow(writer.dest->url, file));
  entry.size = item.size;
  entry.captureDate = item.date;
  entry.camera.assign(request.profileForPath(item.rel).name);
  entry.runId.assign(request.jobId);
  entry.originalName.assign(item.file.name);
  if (!item.file.fingerprint) {
    entry.fingerprint.reset();
  } else if (entry.fingerprint) {
    entry.fingerprint->assign(*item.file.fingerprint);
  } else {
    entry.fingerprint.emplace(*item.file.fingerprint);
  }
  return entry;
}

bool RunContext::verifyAndPlace(PartialWriter& writer, const BackupItem& item,
                                const std::string& sha, const fs::path& readFrom,
                                std::optional<std::string> firstReadBack, bool noted) {
  const Destination& dest = *writer.dest;
  const fs::path partial = onCopy(dest.copy, writer.partial);
  const auto fail = [&] {
    journal.save();
    copyChecks.set(dest.copy, item.rel, CopyCheck::mismatch);
    state.failed.push_back(FailedFile{item.rel, dest.copy});
    events.file(dest.copy, item.rel, sha, CopyCheck::mismatch);
    return false;
  };
  // The name no longer holds the file this run made (another job's stands there): it is neither
  // written, deleted nor placed, and leaves the journal so that no recovery deletes it either.
  const auto notOurs = [&] {
    logf("copy {}: {} is no longer the file this run wrote; {} fails there", dest.copy,
         writer.partial, item.rel);
    journal.unlist(writer.partial);
    return fail();
  };
  for (int attempt = 1;; ++attempt) {
    const std::string readBack = attempt == 1 && firstReadBack
                                     ? *std::move(firstReadBack)
                                     : readBackHash(writer, item.rel, attempt);
    if (readBack == sha) break;

    const bool last = attempt == readBackAttempts;
    if (last) {
      if (!isFileAt(partial, writer.own)) return notOurs();
      dropPartial(dest.copy, writer.partial);
    }
    events.send(EngineEvent::retry(RetryEvent{dest.copy, item.rel, attempt}));
    if (last) return fail();
    try {
      copyAgainInChunks(readFrom, partial, writer.own, request.chunkSize, writer.modified);
    } catch (const std::system_error& error) {
      if (error.code().value() != ESTALE && error.code().value() != ENOENT) throw;
      return notOurs();
    }
  }
  if (!isFileAt(partial, writer.own)) return notOurs();

  // Until the copy's manifest holds the entry, the journal does, under the name the file is about
  // to take: an interruption before the manifest is written leaves a record the next run's replay
  // turns into the entry.
  const std::string root = dest.url.string();
  std::optional<std::string> recorded;
  if (noted) recorded = std::string(pathBelow(dest.url, writer.target));
  const auto beforeMove = [&](const fs::path& reached) {
    const fs::path chosen = anchors.shown(dest.copy, reached);
    const std::string path(pathBelow(dest.url, chosen.native()));
    if (recorded != path) {
      auto& placed = journal.record.placed;
      auto record = std::find_if(placed.begin(), placed.end(), [&](const JournalPlaced& p) {
        return recorded && p.copyRoot == root && p.path == *recorded;
      });
      if (record != placed.end()) {
        record->path = path;
      } else {
        placed.push_back(JournalPlaced::make(root, entryFor(writer, item, sha, chosen.native()),
                                             journal.record.volumeOf(root)));
      }
      recorded = path;
    } else if (!journal.saveFailed) {
      return;  // the last save, which named it, went through
    }
    journal.save();
    // A file moves only once a saved journal names it: a kill after an unrecorded move leaves a
    // file no manifest or journal knows, which the next run copies again under a second name.
    if (journal.saveFailed) {
      throw JournalNotSaved(JobJournal::fileURL(context.journalDirectory, journal.record.jobId));
    }
  };
  // A taken name whose file reads back with the item's hash holds it already: another job (a run
  // of the same card at once) placed it there. Read from the drive, never taken from a record.
  const auto holdsItem = [&](const fs::path& taken) {
    return holdsBytes(taken, item.size, sha, request.chunkSize);
  };
  fs::path placed;
  bool alreadyThere = false;
  try {
    if (context.hooks.placing) context.hooks.placing(item.rel, dest.copy);
    // Only where the user and the next run will find it.
    anchors.requireThere(dest.copy);
    const PlacedFile where =
        placeOrFind(partial, onCopy(dest.copy, writer.target), beforeMove, holdsItem);
    placed = anchors.shown(dest.copy, where.at);
    alreadyThere = where.alreadyThere;
  } catch (...) {
    // Not moved: the journal must not vouch for a file at that name.
    if (recorded) {
      std::erase_if(journal.record.placed, [&](const JournalPlaced& p) {
        return p.copyRoot == root && p.path == *recorded;
      });
    }
    throw;
  }
  if (alreadyThere) {
    // Recorded there once; this job's copy goes (listed still should it stay).
    logf("copy {}: {} holds {} already", dest.copy, placed.string(), item.rel);
    if (removeOwnFile(partial, writer.own) && anchors.stillThere(dest.copy)) {
      journal.unlistOnceSynced(dest.copy, writer.partial, handedOver_.load());
    }
  } else {
    // A save after the copy's next sync drops the partial, which recovery passes over meanwhile:
    // it is gone.
    journal.unlistOnceSynced(dest.copy, writer.partial, handedOver_.load());
  }
  journal.trimmed = true;
  recordMove(writer, item, sha, entryFor(writer, item, sha, placed.native()));
  return true;
}

void RunContext::recordMove(const PartialWriter& writer, const BackupItem& item,
                            const std::string& sha, ManifestEntry&& entry) {
  const int copy = writer.dest.copy;
  heldOn(copy).add(entry);
  copyChecks.set(copy, item.rel, CopyCheck::ok);
  std::string path = entry.path;
  std::vector<ManifestEntry>& entries = unrecorded[copy];
  // A batch's worth of room at once: grown from one, every entry was moved at each doubling.
  if (entries.capacity() < batchWriteLimit) entries.reserve(batchWriteLimit);
  entries.push_back(std::move(entry));
  events.file(copy, item.rel, sha, CopyCheck::ok, std::move(path));
}

}  // namespace vessik
