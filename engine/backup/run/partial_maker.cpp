// Making a copy's partial files of small files, on that copy's maker thread, kept for the run:
// each file made new and written whole from the bytes read ahead. What became of each (its handle,
// or the error) it hands back to the run's thread (settleMade) before the batch is synced.

#include "engine/backup/run/partial_maker.hpp"

#include <fcntl.h>
#include <unistd.h>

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

std::uint64_t PartialMaker::add(fs::path file,
                                std::shared_ptr<const std::vector<unsigned char>> bytes) {
  const std::size_t size = bytes->size();
  std::unique_lock lock(mutex_);
  adderWakes_.wait(lock,
                   [&] { return waitingBytes_ == 0 || waitingBytes_ + size <= windowBytes_; });
  const bool idle = waiting_.empty() && !busy_;
  PartialJob job;
  job.ticket = ++added_;
  job.file = std::move(file);
  job.bytes = std::move(bytes);
  waiting_.push_back(std::move(job));
  waitingBytes_ += size;
  lock.unlock();
  if (idle) makerWakes_.notify_one();
  return added_;
}

std::vector<PartialJob> PartialMaker::takeAll() {
  std::unique_lock lock(mutex_);
  adderWakes_.wait(lock, [&] { return waiting_.empty() && !busy_; });
  folders_.clear();
  return std::exchange(done_, {});
}

void PartialMaker::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    makerWakes_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
    if (ending_) return;
    PartialJob job = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    lock.unlock();
    const std::size_t size = job.bytes->size();
    make(job, folders_);
    lock.lock();
    done_.push_back(std::move(job));
    waitingBytes_ -= size;
    busy_ = false;
    // The adder waits for room, or for the last file.
    adderWakes_.notify_one();
  }
}

}  // namespace vessik
