#include "engine/mirror/carry.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/file_tools.hpp"
#include "engine/core/sha256.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

constexpr int readBackAttempts = 3;

std::string relativeBeside(const std::string& relativeTarget, const fs::path& placed) {
  std::size_t slash = relativeTarget.rfind('/');
  std::string name = placed.filename().string();
  return slash == std::string::npos ? name : relativeTarget.substr(0, slash + 1) + name;
}

}  // namespace

CarryJob::CarryJob(const EngineContext& context, std::string jobId, std::int64_t chunkSize,
                   RunControl& control, Emit events)
    : context_(context), chunkSize_(chunkSize), control_(control), events_(std::move(events)) {
  fs::create_directories(context_.journalDirectory);
  lock_ = JobLock::tryAcquire(context_.journalDirectory, jobId);
  if (!lock_) throw std::runtime_error("the job " + jobId + " is already running");
  journal_.jobId = std::move(jobId);
  started_ = std::chrono::steady_clock::now();
}

CarryJob::~CarryJob() = default;

void CarryJob::begin(std::int64_t bytesTotal) {
  bytesTotal_ = bytesTotal;
  started_ = std::chrono::steady_clock::now();
}

void CarryJob::openFile(const std::string& sourcePath) {
  RunControl::Flags flags = control_.flags();
  if (flags.isPaused && !flags.isStopped) {
    events_(EngineEvent::paused(ControlEvent{sourcePath}));
  }
  control_.checkpoint();
}

std::optional<CarryPlaced> CarryJob::carry(const CarryFile& file) {
  const EngineHooks& hooks = context_.hooks;
  const fs::path partial = partialPathFor(file.target);
  // Listed before it exists: however the job ends from here, recovery knows the file.
  partial_ = partial.string();
  journal_.partials.push_back(partial_);
  saveJournal();

  Sha256 digest;
  copyFileInChunks(file.source, partial, chunkSize_, &digest, [&](std::int64_t) {
    if (hooks.pullDrive && hooks.pullDrive(file.sourcePath, file.receivingCopy)) {
      throw std::system_error(EIO, std::generic_category(),
                              "cannot write " + partial.string() + ": the drive was pulled");
    }
    if (hooks.afterChunk) hooks.afterChunk(file.sourcePath);
  });
  if (hooks.failSync && hooks.failSync(file.receivingCopy)) {
    throw std::system_error(EIO, std::generic_category(),
                            "cannot sync " + partial.string() + " to its drive");
  }
  const std::string computed = hexString(digest.finish());

  if (file.expectedHash && *file.expectedHash != computed) {
    // The source is not what it was when it was listed or recorded: reading it again would not
    // make it so.
    fail(file, computed);
    return std::nullopt;
  }

  for (int attempt = 1;; ++attempt) {
    if (hooks.corruptWrite && hooks.corruptWrite(file.sourcePath, file.receivingCopy, attempt)) {
      damageFirstByte(partial);
    }
    std::optional<std::string> readBack;
    try {
      readBack = sha256OfFile(partial, chunkSize_);
    } catch (const FileReadError&) {
      // A partial that cannot be read back is one more failed check.
    }
    if (readBack == computed) break;
    events_(EngineEvent::retry(RetryEvent{file.receivingCopy, file.sourcePath, attempt}));
    if (attempt == readBackAttempts) {
      fail(file, computed);
      return std::nullopt;
    }
    copyFileInChunks(file.source, partial, chunkSize_);
  }

  fs::path placed = placeFile(partial, file.target);
  return CarryPlaced{placed, relativeBeside(file.relativeTarget, placed), computed};
}

void CarryJob::fail(const CarryFile& file, const std::string& computedHash) {
  ::unlink(partial_.c_str());
  failed_.push_back(FailedFile{file.sourcePath, file.receivingCopy});
  FileEvent event;
  event.copy = file.receivingCopy;
  event.sourcePath = file.sourcePath;
  event.sha256 = file.reportExpectedHash && file.expectedHash ? *file.expectedHash : computedHash;
  event.check = CopyCheck::mismatch;
  event.readFromCopy = file.sourceCopy;
  events_(EngineEvent::file(std::move(event)));
}

void CarryJob::refuse(const std::string& sourcePath, int receivingCopy, int sourceCopy) {
  failed_.push_back(FailedFile{sourcePath, receivingCopy});
  FileEvent event;
  event.copy = receivingCopy;
  event.sourcePath = sourcePath;
  event.check = CopyCheck::mismatch;
  event.readFromCopy = sourceCopy;
  events_(EngineEvent::file(std::move(event)));
}

void CarryJob::notePlaced(const fs::path& copyRoot, const ManifestEntry& entry) {
  journal_.placed.push_back(JournalPlaced::make(copyRoot.string(), entry));
}

void CarryJob::forgetPlaced(const fs::path& copyRoot) {
  const std::string root = copyRoot.string();
  std::erase_if(journal_.placed, [&](const JournalPlaced& p) { return p.copyRoot == root; });
}

void CarryJob::closeFile(std::int64_t size) {
  if (!partial_.empty()) {
    std::erase(journal_.partials, partial_);
    partial_.clear();
    saveJournal();
  }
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
  if (journal_.partials.empty() && journal_.placed.empty()) {
    ::unlink(JobJournal::fileURL(context_.journalDirectory, journal_.jobId).c_str());
  } else {
    saveJournal();
  }
}

void CarryJob::saveJournal() const { journal_.save(context_.journalDirectory); }

}  // namespace vessik
