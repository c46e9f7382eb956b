#pragma once
// The ordered, unbounded stream through which a run hands its events to whoever reads them. The
// run pushes on its own thread and never waits for the reader; the reader takes events on any
// thread, one at a time, every event waiting taken at once so that the run's pushes seldom meet
// it at the lock. The stream ends once, after its last event: normally, or with the error that
// ended the run.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/backup/records/engine_event.hpp"

namespace vessik {

class EngineEventStream {
 public:
  /// The run's end of a stream. Copies share one stream; every member may be called from any
  /// thread.
  class Producer {
   public:
    /// Appends an event. Dropped without a word once the reader's end is gone or after finish.
    void push(EngineEvent event) const;
    /// Ends the stream, normally when error is null. Only the first call counts.
    void finish(std::exception_ptr error = nullptr) const;

   private:
    friend class EngineEventStream;
    struct Channel;
    explicit Producer(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<Channel> channel_;
  };

  /// A new stream and its producer end.
  static std::pair<EngineEventStream, Producer> make();

  EngineEventStream(EngineEventStream&&) noexcept = default;
  EngineEventStream& operator=(EngineEventStream&& other) noexcept;
  EngineEventStream(const EngineEventStream&) = delete;
  EngineEventStream& operator=(const EngineEventStream&) = delete;
  /// Lets go of the reader's end: events not yet taken are freed and later ones dropped. The run
  /// itself goes on to its end.
  ~EngineEventStream();

  /// The next event, waiting for it when none is there yet; nullopt once the stream has ended and
  /// every event was taken.
  std::optional<EngineEvent> next();
  /// The next event when one is waiting; never blocks.
  std::optional<EngineEvent> tryNext();
  /// True once the stream has ended and every event was taken.
  bool ended() const;
  /// The error that ended the stream; null while it runs and when it ended normally.
  std::exception_ptr error() const;

 private:
  explicit EngineEventStream(std::shared_ptr<Producer::Channel> channel)
      : channel_(std::move(channel)) {}
  void release() noexcept;
  /// The first event in hand, nullopt when none is.
  std::optional<EngineEvent> popTaken();
  /// Takes every event that waits at once, the mutex held: the run's pushes then seldom meet the
  /// reader at the lock. Only when every event in hand was handed out.
  void takeLocked();

  std::shared_ptr<Producer::Channel> channel_;
  // Taken from the channel, in order, those before next_ handed out already. Emptied and given to
  // the channel at the next take, so that the run's pushes fill room kept from before.
  std::vector<EngineEvent> taken_;
  std::size_t next_ = 0;
};

}  // namespace vessik
