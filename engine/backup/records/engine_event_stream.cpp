#include "engine/backup/records/engine_event_stream.hpp"

#include <utility>

namespace vessik {

struct EngineEventStream::Producer::Channel {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<EngineEvent> events;
  bool finished = false;
  bool abandoned = false;  // the reader's end is gone: nothing is kept any more
  std::exception_ptr error;
};

void EngineEventStream::Producer::push(EngineEvent event) const {
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->finished || channel_->abandoned) return;
    channel_->events.push_back(std::move(event));
  }
  channel_->arrived.notify_all();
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
  }
  return *this;
}

EngineEventStream::~EngineEventStream() { release(); }

void EngineEventStream::release() noexcept {
  if (!channel_) return;
  std::deque<EngineEvent> dropped;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->abandoned = true;
    dropped.swap(channel_->events);
  }
  channel_.reset();
}

std::optional<EngineEvent> EngineEventStream::next() {
  std::unique_lock lock(channel_->mutex);
  channel_->arrived.wait(lock, [&] { return !channel_->events.empty() || channel_->finished; });
  if (channel_->events.empty()) return std::nullopt;
  EngineEvent event = std::move(channel_->events.front());
  channel_->events.pop_front();
  return event;
}

std::optional<EngineEvent> EngineEventStream::tryNext() {
  std::lock_guard lock(channel_->mutex);
  if (channel_->events.empty()) return std::nullopt;
  EngineEvent event = std::move(channel_->events.front());
  channel_->events.pop_front();
  return event;
}

bool EngineEventStream::ended() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->finished && channel_->events.empty();
}

std::exception_ptr EngineEventStream::error() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->error;
}

}  // namespace vessik
