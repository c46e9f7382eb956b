// Making a copy's partial files of small files on that copy's maker thread, kept for the run; what
// became of each (its handle or the error) goes back to the run's thread before the batch is
// synced.

#include "engine/backup/run/partial_maker.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/core/background_writer.hpp"
#include "engine/core/new_thread.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

void make(PartialJob& job, HeldFolders& folders) {
  const int handle = folders.createFile(job.file, O_RDWR);
  if (handle < 0) {
    job.openError = errno;
    return;
  }
  job.handle = handle;
  job.writeError = writeAllAt(handle, job.bytes->data(), job.bytes->size(), 0);
  job.bytes.reset();
}

// The thread is woken once this many files, or a quarter of the window, wait: a run of small files
// then costs a wake-up per handful of files, and the files stay few enough to be written well
// before the batch is synced.
constexpr std::size_t handOverFiles = 16;

}  // namespace

PartialMaker::PartialMaker(std::size_t windowBytes, const AnchoredFolder* root)
    : windowBytes_(windowBytes), folders_(root), thread_(newThread([this] { work(); })) {}

PartialMaker::~PartialMaker() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  makerWakes_.notify_one();
  thread_.join();
  for (const PartialJob& job : done_) {
    if (job.handle >= 0) ::close(job.handle);
  }
}

bool PartialMaker::dueLocked() const {
  return !waiting_.empty() &&
         (flush_ || waiting_.size() >= handOverFiles || waitingBytes_ * 4 >= windowBytes_);
}

bool PartialMaker::adderFreeLocked() const {
  if (adderNeeds_ == 0) return waiting_.empty() && !busy_;
  return waitingBytes_ == 0 || waitingBytes_ + adderNeeds_ <= windowBytes_;
}

void PartialMaker::waitForAdderLocked(std::unique_lock<std::mutex>& lock) {
  if (adderFreeLocked()) return;
  // The files that wait are due now, so that room is made or the last file done.
  flush_ = true;
  if (makerAsleep_ && dueLocked()) makerWakes_.notify_one();
  adderWaits_ = true;
  adderWakes_.wait(lock, [&] { return adderFreeLocked(); });
  adderWaits_ = false;
  flush_ = false;
}

std::uint64_t PartialMaker::add(const std::string& file,
                                std::shared_ptr<const std::vector<unsigned char>> bytes) {
  const std::size_t size = bytes->size();
  PartialJob job;
  if (!spare_.empty()) {
    job = std::move(spare_.back());
    spare_.pop_back();
    job.handle = -1;
    job.openError = 0;
    job.writeError = 0;
  }
  job.file.assign(file);
  job.bytes = std::move(bytes);
  std::unique_lock lock(mutex_);
  adderNeeds_ = std::max<std::size_t>(size, 1);
  waitForAdderLocked(lock);
  job.ticket = ++added_;
  waiting_.push_back(std::move(job));
  waitingBytes_ += size;
  const bool wake = makerAsleep_ && dueLocked();
  lock.unlock();
  if (wake) makerWakes_.notify_one();
  return added_;
}

void PartialMaker::handOver() {
  std::unique_lock lock(mutex_);
  if (waiting_.empty()) return;
  flush_ = true;
  const bool wake = makerAsleep_;
  lock.unlock();
  if (wake) makerWakes_.notify_one();
}

std::vector<PartialJob>& PartialMaker::takeAll() {
  for (PartialJob& job : taken_) {
    job.bytes.reset();
    spare_.push_back(std::move(job));
  }
  taken_.clear();
  std::unique_lock lock(mutex_);
  adderNeeds_ = 0;
  waitForAdderLocked(lock);
  folders_.clear();
  taken_.swap(done_);
  return taken_;
}

void PartialMaker::work() {
  std::vector<PartialJob> taken;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!ending_ && !dueLocked()) {
      makerAsleep_ = true;
      makerWakes_.wait(lock, [&] { return ending_ || dueLocked(); });
      makerAsleep_ = false;
    }
    if (ending_) return;
    // Everything that waits is taken at once: the adder goes on without meeting this thread.
    taken.swap(waiting_);
    flush_ = false;
    busy_ = true;
    lock.unlock();
    std::size_t size = 0;
    std::size_t made = 0;
    for (; made < taken.size() && !ending_; ++made) {
      size += taken[made].bytes->size();
      make(taken[made], folders_);
    }
    lock.lock();
    // Ending: those not made are let go unmade; the handles of those made are closed at the end.
    for (std::size_t i = 0; i < made; ++i) done_.push_back(std::move(taken[i]));
    taken.clear();
    waitingBytes_ -= size;
    busy_ = false;
    if (ending_) return;
    if (adderWaits_ && adderFreeLocked()) adderWakes_.notify_one();
  }
}

}  // namespace vessik
