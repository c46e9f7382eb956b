#include "engine/mirror/carry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/core/open_files.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

constexpr int readBackAttempts = 3;
// How far the system is asked to read ahead: the next source file's first bytes while one is
// copied, and the written files while the one before is hashed.
constexpr std::int64_t sourceAheadBytes = std::int64_t{8} << 20;
constexpr std::int64_t readAheadWindow = std::int64_t{32} << 20;
// Handles left to everything else the process holds while the carry reads back (the program's own
// files, the libraries', the source and partial being written, the folders synced, the journal),
// and the most files read back ahead at once: a run's bounds.
constexpr std::size_t handleMargin = 64;
constexpr std::size_t readBackFilesCeiling = 64;

/// The files the read-back keeps open ahead at once under an open-file limit: an eighth of what the
/// limit leaves beside the margin, 1 at least. The carry writes one file at a time.
std::size_t readBackFilesWithin(std::size_t openFileLimit) {
  const std::size_t budget = openFileLimit > handleMargin ? openFileLimit - handleMargin : 0;
  return std::clamp<std::size_t>(budget / 8, 1, readBackFilesCeiling);
}

std::string relativeBeside(const std::string& relativeTarget, const fs::path& placed) {
  std::size_t slash = relativeTarget.rfind('/');
  std::string name = placed.filename().string();
  return slash == std::string::npos ? name : relativeTarget.substr(0, slash + 1) + name;
}

std::string recordKey(const std::string& root, const std::string& path) {
  return root + '\n' + path;
}

UniqueFd openOrThrow(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  return UniqueFd(fd);
}

/// A folder handle on each file system a batch writes to, opened before the first write there,
/// so that one sync of each covers the batch and reports its write errors.
class SyncHandles {
 public:
  void cover(const fs::path& folder) {
    if (folder == lastFolder_) return;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot open " + folder.string());
    }
    lastFolder_ = folder;
    if (std::find(devices_.begin(), devices_.end(), st.st_dev) != devices_.end()) return;
    handles_.push_back(openOrThrow(folder, O_RDONLY | O_DIRECTORY));
    devices_.push_back(st.st_dev);
  }
  std::vector<int> fds() const {
    std::vector<int> fds;
    for (const UniqueFd& handle : handles_) fds.push_back(handle.get());
    return fds;
  }

 private:
  std::vector<UniqueFd> handles_;
  std::vector<dev_t> devices_;
  fs::path lastFolder_;
};

/// Writes the file's partial while hashing it, without a sync of its own; bytes: those written.
/// Returns the new file's identity; throws std::system_error(EEXIST) when the name is taken.
FileIdentity copyWithoutSync(const CarryFile& file, const fs::path& partial, std::int64_t chunkSize,
                             const EngineHooks& hooks, Sha256& digest, std::int64_t& bytes) {
  return writeFileInChunks(file.source, partial, chunkSize, &digest, [&](std::int64_t written) {
    bytes = written;
    if (hooks.pullDrive && hooks.pullDrive(file.sourcePath, file.receivingCopy)) {
      throw std::system_error(EIO, std::generic_category(),
                              "cannot write " + partial.string() + ": the drive was pulled");
    }
    if (hooks.afterChunk) hooks.afterChunk(file.sourcePath);
  });
}

/// A system error whose text names paths as the user knows them: the same code, the text as
/// given rather than a held handle's.
class ShownError : public std::system_error {
 public:
  ShownError(std::error_code code, std::string text)
      : std::system_error(code), text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace

struct CarryJob::Slot {
  enum class State { announced, written, failed, verified };
  fs::path partial;  // as the journal lists it
  fs::path at;       // the same, reached through its drive's held root
  int attempt = 1;   // of partialPathFor: a later one when another job holds the name
  FileIdentity own;  // the file this job made there: the only one it writes, deletes or places
  State state = State::announced;
  std::string sha;         // computed while writing
  std::int64_t bytes = 0;  // written
  std::string noted;       // the path the journal records the file under, empty when none
};

/// A written batch being synced and read back on a thread of its own, then placed.
struct CarryJob::Check {
  std::vector<CarryFile> files;
  std::vector<Slot> slots;
  SyncHandles handles;
  Placed placed;
  std::string folder;                       // of the last written file, named by a failed sync
  fs::path lastPartial;                     // fully synced; empty when nothing was written
  bool failSync = false;                    // the hook's answer, asked on the job's thread
  std::vector<std::size_t> written;         // indices of the written files
  std::vector<fs::path> partials;           // their partial files, read back in this order
  std::unordered_set<std::string> targets;  // of files, for queued()
  // Written by the worker until it ends.
  std::vector<std::string> firstReadBacks;  // "" for a partial that cannot be read
  std::exception_ptr error;                 // the sync's
  std::thread worker;
};

CarryJob::CarryJob(const EngineContext& context, std::string jobId, std::int64_t chunkSize,
                   RunControl& control, Emit events)
    : context_(context),
      chunkSize_(chunkSize),
      readBackFiles_(readBackFilesWithin(openFileLimit())),
      control_(control),
      events_(std::move(events)) {
  fs::create_directories(context_.journalDirectory);
  lock_ = JobLock::tryAcquire(context_.journalDirectory, jobId);
  if (!lock_) throw std::runtime_error("the job " + jobId + " is already running");
  journal_.jobId = std::move(jobId);
  started_ = std::chrono::steady_clock::now();
}

CarryJob::~CarryJob() { waitForCheck(); }

void CarryJob::begin(std::int64_t bytesTotal) {
  bytesTotal_ = bytesTotal;
  started_ = std::chrono::steady_clock::now();
}

void CarryJob::openFile(const std::string& sourcePath) {
  RunControl::Flags flags = control_.flags();
  if (flags.isPaused && !flags.isStopped) {
    // What is verified already is placed before the wait: a pause may last, and a process that
    // ends during it must not take verified work with it as partial files.
    try {
      // The files waiting for their batch are carried as well, so nothing written of the job
      // lies about unrecorded while another job reads the drive.
      if (recordBeforeWait_ && !queue_.empty()) carryBatch(Placed(queuedPlaced_));
      finishCheck(false);
    } catch (const std::system_error& error) {
      rethrowInUserWords(error);
    }
    if (recordBeforeWait_) recordBeforeWait_();
    events_(EngineEvent::paused(ControlEvent{sourcePath}));
  }
  control_.checkpoint();
}

void CarryJob::openFileOfBatch(const std::string& sourcePath) {
  if (!recordBeforeWait_) {
    openFile(sourcePath);
    return;
  }
  // The pause waits for the owner's next file, when the batch is placed and recorded.
  if (control_.stopped()) throw EngineError::stopped();
}

void CarryJob::queue(CarryFile file, const Placed& placed) {
  if (queue_.empty()) queuedPlaced_ = placed;
  queueBytes_ += file.size;
  queuedTargets_.insert(file.target.native());
  queue_.push_back(std::move(file));
  if (queue_.size() < batchFiles && queueBytes_ < batchBytes) return;
  try {
    carryBatch(placed);
  } catch (const std::system_error& error) {
    rethrowInUserWords(error);
  }
}

bool CarryJob::queued(const fs::path& target) const {
  // Asked once a file: a scan of the batches would cost hundreds of path comparisons each time.
  return queuedTargets_.contains(target.native()) ||
         (checking_ && checking_->targets.contains(target.native()));
}

void CarryJob::carryQueued(const Placed& placed) {
  try {
    carryBatch(placed);
    finishCheck(true);
  } catch (const std::system_error& error) {
    rethrowInUserWords(error);
  }
}

void CarryJob::carryBatch(const Placed& placed) {
  if (queue_.empty()) return;
  std::vector<CarryFile> files = std::exchange(queue_, {});
  queuedTargets_.clear();
  queueBytes_ = 0;
  const EngineHooks& hooks = context_.hooks;

  try {
    openFileOfBatch(files.front().sourcePath);
  } catch (const EngineError& e) {
    // Stopped before the batch began: the batch before it is still placed.
    if (e.kind() == EngineError::Case::stopped) finishCheck(false);
    throw;
  }
  // Nothing is written while a drive the job holds (receiving, or read through its hold) has left
  // its path: the files would be counted where the user, the records and the next job cannot
  // find them.
  for (const auto& [root, drive] : held_) checkThere(root);
  // Listed before any exists: however the job ends from here, recovery knows every file.
  std::vector<Slot> slots(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    slots[i].partial = partialPathFor(files[i].target);
    slots[i].at = reach(slots[i].partial);
    journal_.partials.push_back(slots[i].partial.string());
  }
  if (!saveJournal()) {
    // Nothing is made that no saved journal names: the batch is not written, and the job ends
    // once the batch before is placed as far as a saved journal vouches for it.
    for (const Slot& slot : slots) unlist(slot.partial);
    finishCheck(false);
    throw journalNotSaved();
  }

  SyncHandles syncHandles;
  // The batch as its check and placing take it, once written.
  const auto pack = [&] {
    auto check = std::make_unique<Check>();
    for (const CarryFile& file : files) check->targets.insert(file.target.native());
    check->files = std::move(files);
    check->slots = std::move(slots);
    check->handles = std::move(syncHandles);
    check->placed = placed;
    return check;
  };
  std::size_t begun = 0;
  const CarryFile* current = nullptr;  // the file being made, as the user knows it
  bool writing = false;
  bool stopped = false;
  bool crashed = false;
  try {
    while (begun < files.size() && !crashed) {
      const CarryFile& file = files[begun];
      current = &file;
      Slot& slot = slots[begun];
      if (begun > 0) {
        try {
          openFileOfBatch(file.sourcePath);
        } catch (const EngineError& e) {
          if (e.kind() != EngineError::Case::stopped) throw;
          stopped = true;
          break;
        }
      }
      const fs::path folder = makeFolder(file.target.parent_path());
      syncHandles.cover(folder);
      ++begun;
      if (begun < files.size()) {
        readAhead(files[begun].source, std::min(files[begun].size, sourceAheadBytes));
      }
      writing = true;
      Sha256 digest;
      try {
        write(file, slot, digest);
        // Saved with the next save, which comes before the file is recorded or moved: a recovery
        // then deletes at the name only the very file made here.
        journal_.noteMade(slot.partial.string(), slot.own);
      } catch (const std::system_error& error) {
        if (!sourceGone(file)) throw;
        // Gone with its drive, or with the drive written to: the job ends as at a drive missing.
        for (const auto& [root, drive] : held_) checkThere(root);
        if (!sourceDriveThere(file)) throw;
        // Moved away or deleted since it was listed (a tidy of that drive): this file fails, the
        // rest goes on. The partial made for it goes, as it was made just now.
        logf("{} is no longer on its drive: {}", shown(file.source).string(),
             error.code().message());
        if (std::optional<FileIdentity> made = identityAt(slot.at)) removeOwnFile(slot.at, *made);
        unlist(slot.partial);
        writing = false;
        slot.state = Slot::State::failed;
        continue;
      }
      writing = false;
      slot.sha = hexString(digest.finish());
      slot.state = Slot::State::written;
      if (file.expectedHash && *file.expectedHash != slot.sha) {
        // The source is not what it was when it was listed or recorded: reading it again would
        // not make it so.
        removeOwnFile(slot.at, slot.own);
        unlist(slot.partial);
        slot.state = Slot::State::failed;
      }
      crashed = hooks.crashAfter && hooks.crashAfter(file.sourcePath);
    }
  } catch (const std::exception& error) {
    // An error (a full or pulled drive, an unreadable source) ends the job, but what was written
    // whole before it is still placed; the partial in hand stays listed for a recovery.
    // No handle left is this computer's limit, not the drive's fault, and is named by the user's
    // path rather than the held folder's handle.
    const std::optional<int> limit = openFileLimitIn(error);
    const std::string limitedAt = current ? current->target.string() : std::string();
    for (std::size_t i = begun; i < files.size(); ++i) unlist(slots[i].partial);
    const std::size_t whole = writing ? begun - 1 : begun;
    files.resize(whole);
    slots.resize(whole);
    try {
      finishCheck(false);
      commit(*pack(), false);
    } catch (const std::exception& also) {
      logf("could not place the files written before {}: {}", inUserWords(error.what()),
           inUserWords(also.what()));
    }
    if (limit) throw openFileLimitError(*limit, limitedAt);
    throw;
  } catch (...) {
    for (std::size_t i = begun; i < files.size(); ++i) unlist(slots[i].partial);
    waitForCheck();
    throw;
  }
  // Names listed for files never begun: nothing was made under them.
  for (std::size_t i = begun; i < files.size(); ++i) unlist(slots[i].partial);
  files.resize(begun);
  slots.resize(begun);

  // The batch before is placed while this one is synced and read back; this one is placed by the
  // next batch, by carryQueued, or here when the job ends with it.
  try {
    finishCheck(!stopped);
  } catch (const EngineError& e) {
    // Stopped while placing the batch before: this one is given up as unplaced.
    if (e.kind() == EngineError::Case::stopped) discard(slots);
    throw;
  }
  if (stopped || crashed) {
    commit(*pack(), !stopped);
    if (crashed) throw EngineError::simulatedCrash();
    throw EngineError::stopped();
  }
  checking_ = pack();
  startCheck(*checking_);
}

void CarryJob::startCheck(Check& check) {
  const EngineHooks& hooks = context_.hooks;
  // The hooks are asked here, on the job's thread: whether the sync fails, and whether each
  // written file is damaged before it is read back.
  auto last = std::find_if(check.slots.rbegin(), check.slots.rend(),
                           [](const Slot& s) { return s.state == Slot::State::written; });
  if (last != check.slots.rend()) {
    const CarryFile& file = check.files[static_cast<std::size_t>(check.slots.rend() - last - 1)];
    check.folder = file.target.parent_path().string();
    check.lastPartial = last->at;
    check.failSync = hooks.failSync && hooks.failSync(file.receivingCopy);
  }
  for (std::size_t i = 0; i < check.files.size(); ++i) {
    if (check.slots[i].state != Slot::State::written) continue;
    if (!check.failSync && hooks.corruptWrite &&
        hooks.corruptWrite(check.files[i].sourcePath, check.files[i].receivingCopy, 1)) {
      damageFirstByte(check.slots[i].at);
    }
    check.written.push_back(i);
    check.partials.push_back(check.slots[i].at);
  }
  try {
    check.worker = newThread([this, started = &check] { runCheck(*started); });
  } catch (const std::system_error&) {
    runCheck(check);
  }
}

void CarryJob::runCheck(Check& check) const {
  try {
    // One sync of each receiving file system writes out every file of the batch, data and names,
    // where a sync per file waits for the drive once per file. The full sync of the last file has
    // the drive write out its cache on file systems whose own sync does not. A failed sync is
    // never tried again: a second one can report success for data already lost.
    if (!check.lastPartial.empty()) {
      if (check.failSync) {
        throw std::system_error(EIO, std::generic_category(),
                                "cannot sync " + check.folder + " to its drive");
      }
      syncFileSystems(check.handles.fds(), check.folder);
      fullSync(openOrThrow(check.lastPartial, O_RDONLY).get());
    }
    // The first read-back of every written file in one pass, the drive kept reading ahead of the
    // hasher.
    check.firstReadBacks =
        sha256OfFiles(check.partials, chunkSize_, readAheadWindow, readBackFiles_);
  } catch (...) {
    check.error = std::current_exception();
  }
}

void CarryJob::waitForCheck() {
  if (checking_ && checking_->worker.joinable()) checking_->worker.join();
}

void CarryJob::finishCheck(bool honourStop) {
  if (!checking_) return;
  waitForCheck();
  const std::unique_ptr<Check> check = std::move(checking_);
  place(*check, honourStop);
}

void CarryJob::commit(Check& check, bool honourStop) {
  startCheck(check);
  if (check.worker.joinable()) check.worker.join();
  place(check, honourStop);
}

void CarryJob::discard(const std::vector<Slot>& slots) {
  for (const Slot& slot : slots) {
    if (slot.state != Slot::State::written) continue;
    removeOwnFile(slot.at, slot.own);
    unlist(slot.partial);
  }
}

void CarryJob::place(Check& check, bool honourStop) {
  const EngineHooks& hooks = context_.hooks;
  std::vector<CarryFile>& files = check.files;
  std::vector<Slot>& slots = check.slots;
  const Placed& placed = check.placed;
  const std::vector<std::size_t>& written = check.written;
  const auto recordOf = [&](std::size_t i, const std::string& path) {
    ManifestEntry entry = files[i].record;
    entry.path = path;
    entry.sha256 = slots[i].sha;
    entry.size = slots[i].bytes;
    return entry;
  };
  const auto note = [&](std::size_t i, const std::string& path) {
    const std::string root = files[i].root.string();
    if (!slots[i].noted.empty()) dropRecord(root, slots[i].noted);
    journal_.placed.push_back(
        JournalPlaced::make(root, recordOf(i, path), journal_.volumeOf(root)));
    unmoved_.insert(recordKey(root, path));
    slots[i].noted = path;
  };

  try {
    if (check.error) std::rethrow_exception(check.error);
    // A file that does not match is copied again and read back on its own.
    const std::vector<std::string>& firstReadBacks = check.firstReadBacks;
    for (std::size_t k = 0; k < written.size(); ++k) {
      Slot& slot = slots[written[k]];
      const CarryFile& file = files[written[k]];
      std::string readBack = firstReadBacks[k];  // "" for a partial that cannot be read
      for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
          if (hooks.corruptWrite &&
              hooks.corruptWrite(file.sourcePath, file.receivingCopy, attempt)) {
            damageFirstByte(slot.at);
          }
          try {
            readBack = sha256OfFile(slot.at, chunkSize_);
          } catch (const FileReadError&) {
            readBack.clear();  // one more failed check
          }
        }
        if (readBack == slot.sha) {
          slot.state = Slot::State::verified;
          break;
        }
        events_(EngineEvent::retry(RetryEvent{file.receivingCopy, file.sourcePath, attempt}));
        if (attempt == readBackAttempts) {
          removeOwnFile(slot.at, slot.own);
          unlist(slot.partial);
          slot.state = Slot::State::failed;
          break;
        }
        try {
          copyAgainInChunks(file.source, slot.at, slot.own, chunkSize_);
        } catch (const std::system_error& error) {
          if (error.code().value() != ESTALE && error.code().value() != ENOENT) throw;
          notOurs(slot);
          break;
        }
      }
    }

    // Nothing is counted on a drive that is no longer where the user, the records and the next
    // job look for it.
    if (!files.empty()) checkThere(files.front().root);
    // Every verified file is recorded under the name it is about to take, in one save before any
    // is moved: a replay takes a record only once its file is read there with its hash.
    bool noted = false;
    std::vector<bool> taken(files.size(), false);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (slots[i].state != Slot::State::verified) continue;
      if (fileOps().exists(reach(files[i].target))) {
        taken[i] = true;
        continue;
      }
      note(i, files[i].relativeTarget);
      noted = true;
    }
    // No move that a saved journal does not name: the verified files stay partial files, listed
    // in the journal saved last, and the job ends.
    if (noted && !saveJournal()) throw journalNotSaved();

    for (std::size_t i = 0; i < files.size(); ++i) {
      if (honourStop && control_.stopped()) {
        // The rest of the batch is given up: its partials go, and with them its records.
        for (std::size_t j = i; j < files.size(); ++j) {
          if (slots[j].state != Slot::State::verified) continue;
          removeOwnFile(slots[j].at, slots[j].own);
          unlist(slots[j].partial);
          if (!slots[j].noted.empty()) dropRecord(files[j].root.string(), slots[j].noted);
        }
        throw EngineError::stopped();
      }
      Slot& slot = slots[i];
      const CarryFile& file = files[i];
      if (slot.state == Slot::State::verified && identityAt(slot.at) != slot.own) {
        if (!slot.noted.empty()) dropRecord(file.root.string(), slot.noted);
        notOurs(slot);
      }
      if (slot.state == Slot::State::verified && taken[i] &&
          holdsBytes(reach(file.target), slot.bytes, slot.sha, chunkSize_)) {
        // What this file is stands there already (a recovery placed it, another job did): it is
        // recorded once, under that name, rather than a second time beside it.
        if (slot.noted != file.relativeTarget) {
          note(i, file.relativeTarget);
          if (!saveJournal()) throw journalNotSaved();
        }
        unmoved_.erase(recordKey(file.root.string(), slot.noted));
        removeOwnFile(slot.at, slot.own);
        unlist(slot.partial);
        placed(file, CarryPlaced{file.target, slot.noted, slot.sha, recordOf(i, slot.noted)});
      } else if (slot.state == Slot::State::verified) {
        // A name taken since the records were saved: the one chosen instead is saved first.
        const PlacedFile at = placeOrFind(
            slot.at, reach(file.target),
            [&](const fs::path& chosen) {
              const std::string path = relativeBeside(file.relativeTarget, chosen);
              if (path == slot.noted) return;
              note(i, path);
              if (!saveJournal()) throw journalNotSaved();
            },
            [&](const fs::path& taken) {
              return holdsBytes(taken, slot.bytes, slot.sha, chunkSize_);
            });
        // The same bytes at a taken name (a run carrying them at once) are that file, recorded
        // there once: this job's copy goes.
        const fs::path& where = at.at;
        unmoved_.erase(recordKey(file.root.string(), slot.noted));
        if (at.alreadyThere) {
          removeOwnFile(slot.at, slot.own);
          unlist(slot.partial);
        } else {
          // Listed until the move is on the drive for sure (forgetPlaced): a power cut before then
          // leaves the whole partial under its old name, which recovery places by its record.
          moved_.emplace_back(file.root.string(), slot.partial.string());
        }
        placed(file, CarryPlaced{shown(where), slot.noted, slot.sha, recordOf(i, slot.noted)});
      } else if (slot.state == Slot::State::failed) {
        failed_.push_back(FailedFile{file.sourcePath, file.receivingCopy});
        failEvent(file, slot.sha);
      }
      progress(file.size);
    }
    saveJournal();
  } catch (...) {
    // Files not moved are not where their records say: the records go, the partials stay listed.
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string root = files[i].root.string();
      if (!slots[i].noted.empty() && unmoved_.contains(recordKey(root, slots[i].noted))) {
        dropRecord(root, slots[i].noted);
      }
    }
    throw;
  }
}

void CarryJob::write(const CarryFile& file, Slot& slot, Sha256& digest) {
  for (;;) {
    try {
      slot.own = copyWithoutSync(file, slot.at, chunkSize_, context_.hooks, digest, slot.bytes);
      return;
    } catch (const std::system_error& error) {
      if (error.code().value() != EEXIST) throw;
      // Another job's partial file holds the name, or something else does: it is left alone and
      // leaves the journal, so that no recovery of this job's deletes it.
      unlist(slot.partial);
      if (slot.attempt == partialAttempts) {
        saveJournal();
        throw;
      }
    }
    slot.partial = partialPathFor(file.target, ++slot.attempt);
    slot.at = reach(slot.partial);
    journal_.partials.push_back(slot.partial.string());
    if (!saveJournal()) {
      unlist(slot.partial);
      throw journalNotSaved();
    }
  }
}

bool CarryJob::sourceGone(const CarryFile& file) const {
  struct stat st {};
  return ::lstat(file.source.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool CarryJob::sourceDriveThere(const CarryFile& file) const {
  if (file.sourceRoot.empty()) return false;
  if (held_.contains(file.sourceRoot)) return there(file.sourceRoot);
  return context_.volumes->isMounted(file.sourceRoot);
}

std::string CarryJob::inUserWords(std::string text) const {
  for (const auto& [root, drive] : held_) {
    const std::string handle = drive.handlePath().string();
    for (std::size_t at = text.find(handle); at != std::string::npos;
         at = text.find(handle, at + 1)) {
      const std::size_t end = at + handle.size();
      if (end < text.size() && text[end] >= '0' && text[end] <= '9') continue;  // another handle
      text.replace(at, handle.size(), root.string());
    }
  }
  return text;
}

void CarryJob::rethrowInUserWords(const std::exception& error) const {
  std::string text = inUserWords(error.what());
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  if (text == error.what() || !system) throw;
  throw ShownError(system->code(), std::move(text));
}

void CarryJob::notOurs(Slot& slot) {
  logf("{} is no longer the file this job wrote: left as it is", slot.partial.string());
  unlist(slot.partial);
  slot.state = Slot::State::failed;
}

void CarryJob::failEvent(const CarryFile& file, const std::string& computedHash) {
  FileEvent event;
  event.copy = file.receivingCopy;
  event.sourcePath = file.sourcePath;
  event.sha256 = file.reportExpectedHash && file.expectedHash ? *file.expectedHash : computedHash;
  event.check = CopyCheck::mismatch;
  event.readFromCopy = file.sourceCopy;
  events_(EngineEvent::file(std::move(event)));
}

void CarryJob::refuse(const std::string& sourcePath, int receivingCopy, int sourceCopy,
                      std::int64_t size) {
  failed_.push_back(FailedFile{sourcePath, receivingCopy});
  FileEvent event;
  event.copy = receivingCopy;
  event.sourcePath = sourcePath;
  event.check = CopyCheck::mismatch;
  event.readFromCopy = sourceCopy;
  events_(EngineEvent::file(std::move(event)));
  progress(size);
}

void CarryJob::hold(const fs::path& root) {
  if (!held_.contains(root)) hold(AnchoredFolder(root));
}

void CarryJob::hold(AnchoredFolder root) {
  const fs::path key = root.path();
  if (held_.contains(key)) return;
  // The journal's records and partials of this root are the job's on the drive held, only there.
  if (std::optional<std::string> volume = context_.volumes->volumeUUID(root.handlePath())) {
    journal_.drives[key.string()] = *volume;
  }
  held_.emplace(key, std::move(root));
}

fs::path CarryJob::reach(const fs::path& path) const {
  // Deeper roots first: a drive mounted inside another's folder is reached through its own.
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    fs::path through = it->second.through(path);
    if (through != path) return through;
  }
  return path;
}

fs::path CarryJob::makeFolder(const fs::path& folder) const {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    const std::optional<fs::path> rel = it->second.inside(folder);
    if (!rel) continue;
    const int made = makeFoldersBeneath(it->second.fd(), rel->native());
    if (made < 0) {
      const int error = errno;
      if (error == ELOOP)
        throw LinkOnTheWay(it->first, linkOnTheWay(it->second.fd(), rel->native()));
      throw fs::filesystem_error("cannot make the folder", folder,
                                 std::error_code(error, std::generic_category()));
    }
    ::close(made);
    return it->second.through(folder);
  }
  fs::create_directories(folder);
  return folder;
}

fs::path CarryJob::shown(const fs::path& path) const {
  for (const auto& [root, drive] : held_) {
    fs::path mapped = drive.shown(path);
    if (mapped != path) return mapped;
  }
  return path;
}

bool CarryJob::there(const fs::path& root) const {
  auto it = held_.find(root);
  return it == held_.end() || stillLeadsToHeld(it->second, *context_.volumes);
}

void CarryJob::checkThere(const fs::path& root) const {
  if (!there(root)) throw DriveGone(root);
}

void CarryJob::unlist(const fs::path& partial) {
  // One listing: a path carried twice by the job is listed once for each partial made there.
  auto it = std::find(journal_.partials.rbegin(), journal_.partials.rend(), partial.string());
  if (it != journal_.partials.rend()) journal_.partials.erase(std::next(it).base());
}

void CarryJob::dropRecord(const std::string& root, const std::string& path) {
  std::erase_if(journal_.placed,
                [&](const JournalPlaced& p) { return p.copyRoot == root && p.path == path; });
  unmoved_.erase(recordKey(root, path));
}

void CarryJob::forgetPlaced(const fs::path& copyRoot) {
  const std::string root = copyRoot.string();
  std::erase_if(journal_.placed, [&](const JournalPlaced& p) {
    return p.copyRoot == root && !unmoved_.contains(recordKey(root, p.path));
  });
  const auto ofRoot = [&](const std::pair<std::string, std::string>& m) { return m.first == root; };
  // The manifest write synced the drive before its own file: the moves before it are there.
  std::multiset<std::string> gone;
  for (const auto& [r, partial] : moved_) {
    if (r == root) gone.insert(partial);
  }
  std::erase_if(moved_, ofRoot);
  std::erase_if(journal_.partials, [&](const std::string& partial) {
    auto it = gone.find(partial);
    if (it == gone.end()) return false;
    gone.erase(it);
    return true;
  });
}

void CarryJob::progress(std::int64_t size) {
  bytesDone_ += size;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  events_(EngineEvent::progress(progressAt(bytesDone_, bytesTotal_, elapsed)));
}

void CarryJob::finish() {
  ::unlink(JobJournal::fileURL(context_.journalDirectory, journal_.jobId).c_str());
  events_(EngineEvent::copyDone());
}

void CarryJob::endEarly() {
  queue_.clear();
  queuedTargets_.clear();
  queueBytes_ = 0;
  if (journal_.partials.empty() && journal_.placed.empty()) {
    ::unlink(JobJournal::fileURL(context_.journalDirectory, journal_.jobId).c_str());
  } else {
    saveJournal();
  }
}

bool CarryJob::saveJournal() {
  journal_.forgetUnlistedMade();
  return journal_.save(context_.journalDirectory);
}

JournalNotSaved CarryJob::journalNotSaved() const {
  return JournalNotSaved(JobJournal::fileURL(context_.journalDirectory, journal_.jobId), "job");
}

}  // namespace vessik
