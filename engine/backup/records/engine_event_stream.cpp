#include "engine/backup/records/engine_event_stream.hpp"

#include <chrono>
#include <utility>

namespace vessik {

namespace {

// While events keep coming, a reader that has just taken some looks again this long after it
// found none, and the producer wakes it only once this many wait: a run of many small files
// pushes thousands of events a second, and waking the reader for each one costs the run a switch
// of threads per event. A reader that finds nothing on that second look waits to be woken.
constexpr std::chrono::milliseconds lookAgainAfter{4};
constexpr std::size_t wakeAt = 256;

}  // namespace

struct EngineEventStream::Producer::Channel {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<EngineEvent> events;
  bool finished = false;
  bool abandoned = false;  // the reader's end is gone: nothing is kept any more
  bool asleep = false;     // the reader waits to be woken, not to look again
  std::exception_ptr error;
};

void EngineEventStream::Producer::push(EngineEvent event) const {
  bool wake = false;
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->finished || channel_->abandoned) return;
    channel_->events.push_back(std::move(event));
    wake = channel_->asleep || channel_->events.size() >= wakeAt;
  }
  if (wake) channel_->arrived.notify_all();
}

void EngineEventStream::Producer::finish(std::exception_ptr error) const {
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->finished) return;
    channel_->finished = true;
    channel_->error = std::move(error);
  }
  channel_->arrived.notify_all();
}

std::pair<EngineEventStream, EngineEventStream::Producer> EngineEventStream::make() {
  auto channel = std::make_shared<Producer::Channel>();
  return {EngineEventStream(channel), Producer(channel)};
}

EngineEventStream& EngineEventStream::operator=(EngineEventStream&& other) noexcept {
  if (this != &other) {
    release();
    channel_ = std::move(other.channel_);
    taken_ = std::move(other.taken_);
  }
  return *this;
}

EngineEventStream::~EngineEventStream() { release(); }

void EngineEventStream::release() noexcept {
  if (!channel_) return;
  std::vector<EngineEvent> dropped;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->abandoned = true;
    dropped.swap(channel_->events);
  }
  channel_.reset();
  taken_.clear();
  next_ = 0;
}

void EngineEventStream::takeLocked() {
  // The events handed out leave their room behind: the channel fills it again.
  taken_.clear();
  next_ = 0;
  taken_.swap(channel_->events);
}

std::optional<EngineEvent> EngineEventStream::popTaken() {
  if (next_ == taken_.size()) return std::nullopt;
  return std::move(taken_[next_++]);
}

std::optional<EngineEvent> EngineEventStream::next() {
  if (next_ < taken_.size()) return popTaken();
  std::unique_lock lock(channel_->mutex);
  Producer::Channel& channel = *channel_;
  const auto ready = [&] { return !channel.events.empty() || channel.finished; };
  // Events came a moment ago: they are likely to go on coming, so look again shortly (a push
  // wakes this reader early only once many wait). Nothing then: wait to be woken by the next one.
  if (!ready() && !channel.arrived.wait_for(lock, lookAgainAfter, ready)) {
    channel.asleep = true;
    channel.arrived.wait(lock, ready);
    channel.asleep = false;
  }
  takeLocked();
  lock.unlock();
  return popTaken();
}

std::optional<EngineEvent> EngineEventStream::tryNext() {
  if (next_ == taken_.size()) {
    std::lock_guard lock(channel_->mutex);
    takeLocked();
  }
  return popTaken();
}

bool EngineEventStream::ended() const {
  if (next_ < taken_.size()) return false;
  std::lock_guard lock(channel_->mutex);
  return channel_->finished && channel_->events.empty();
}

std::exception_ptr EngineEventStream::error() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->error;
}

}  // namespace vessik
