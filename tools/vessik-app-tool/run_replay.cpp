/*
 * Plays parsed replay lines into engine event streams, paced by a clock instead of by real work.
 * start() gives a job its own Feed, which pushes the lines that are due, wakes the reader and
 * books one clock call for the next line, so control returns to the caller in between. A pause or
 * stop is noticed when a line falls due; followControls() also ends stopped jobs between lines and
 * is what sets a held job going again.
 */
#include "run_replay.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/json.hpp"

namespace fs = std::filesystem;

namespace vessik::app::tool {

std::exception_ptr replayStreamError(const json::Value& value) {
  json::Object o(value);
  // The fallback sentence serves plain errors alone: an engine error printed without a message
  // keeps the sentence it was built with.
  const std::optional<std::string> printed = o.optString("message");
  const std::string message = printed.value_or("The replay ended with an error.");
  // "error" is how `vessik-engine` prints an error that is not the engine's own.
  if (!o.has("code") || o.string("code") == "error")
    return std::make_exception_ptr(std::runtime_error(message));
  const std::string code = o.string("code");
  // Numbers missing from the line fall back to copy 1, other 1 and zero bytes, so a bare code
  // still builds an error. Code notEnoughSpace with copy 2, needed 500 and free 100 becomes
  // notEnoughSpace(2, 500, 100).
  const int copy = o.optInteger("copy").value_or(1);
  const std::int64_t needed = o.optInt64("needed").value_or(0);
  const std::int64_t free = o.optInt64("free").value_or(0);
  const int other = o.optInteger("other").value_or(1);
  using E = EngineError;
  auto error = [&]() -> E {
    if (code == "sourceMissing") return E::sourceMissing(o.optString("name").value_or(""));
    if (code == "destinationOnCard") return E::destinationOnCard(copy);
    if (code == "notWritable") return E::notWritable(copy);
    if (code == "notEnoughSpace") return E::notEnoughSpace(copy, needed, free);
    if (code == "internalDiskFloor") return E::internalDiskFloor(copy, needed, free);
    if (code == "noDestinations") return E::noDestinations();
    if (code == "stopped") return E::stopped();
    if (code == "simulatedCrash") return E::simulatedCrash();
    if (code == "sameFolder") return E::sameFolder(copy, other);
    if (code == "copyInsideCopy") return E::copyInsideCopy(copy, other);
    throw std::invalid_argument("no engine error " + code);
  }();
  // The engine prints its code and its sentence: the sentence is replayed as printed.
  return std::make_exception_ptr(printed ? error.withMessage(*printed) : error);
}

std::vector<ReplayLine> readReplay(const fs::path& file) {
  return readTimedLines<ReplayLine>(
      file, [](json::Value& value, ReplayLine& line) { line.event = engineEventFromJson(value); });
}

/// One job's replay: hands over every line that has fallen due in one go, then waits on the
/// clock for the next.
class ReplayJobs::Feed : public std::enable_shared_from_this<Feed> {
 public:
  // Keeps lines by reference, so they must outlive the feed. ReplayJobs passes vectors held in
  // replays_, which is declared before feeds_ and therefore destroyed after it.
  Feed(Clock& clock, const std::vector<ReplayLine>& lines, EngineEventStream::Producer producer,
       std::shared_ptr<RunControl> control, std::shared_ptr<PumpWaker> wake)
      : clock_(clock),
        lines_(lines),
        producer_(std::move(producer)),
        control_(std::move(control)),
        wake_(std::move(wake)),
        started_(clock.now().secondsSince1970) {}

  bool ended() const { return ended_; }

  // Books fire() for the next line, with a delay of zero when that line is overdue. An empty
  // replay is booked for now, and fire() then ends it. The callback holds a weak pointer, so a
  // booking that outlasts the feed does nothing.
  void schedule() {
    if (ended_) return;
    const double due = next_ < lines_.size() ? started_ + lines_[next_].at : now();
    ticket_ = clock_.schedule(std::max(0.0, due - now()), [weak = weak_from_this()] {
      if (auto feed = weak.lock()) feed->fire();
    });
  }

  void follow() {
    if (ended_ || !control_) return;
    const RunControl::Flags flags = control_->flags();
    // A stop does not wait for the next line: the booked call is cancelled and the stream ends
    // here. A held feed has no ticket to cancel, since fire() cleared it.
    if (flags.isStopped) {
      if (ticket_) clock_.cancel(*ticket_);
      ticket_.reset();
      return end(std::make_exception_ptr(EngineError::stopped()));
    }
    // Moving the start by the time held keeps the gaps between lines. With a start at 100 and a
    // line at 2 held from 102 to 110, the start becomes 108: that line is due at 110, which is
    // now, and a line at 5 comes at 113 instead of 105.
    if (held_ && !flags.isPaused) {
      held_ = false;
      started_ += now() - heldSince_;
      schedule();
    }
  }

 private:
  double now() const { return clock_.now().secondsSince1970; }

  void fire() {
    ticket_.reset();
    if (ended_) return;
    // next_ moves on after the control check, so the line at which a pause took hold is not lost
    // but goes out first on resuming.
    while (next_ < lines_.size() && started_ + lines_[next_].at <= now()) {
      // Between lines is where the engine looks at its control.
      if (control_) {
        const RunControl::Flags flags = control_->flags();
        if (flags.isStopped) return end(std::make_exception_ptr(EngineError::stopped()));
        if (flags.isPaused) {
          held_ = true;
          heldSince_ = now();
          producer_.push(EngineEvent::paused(ControlEvent{}));
          wake_->wake();
          return;
        }
      }
      const ReplayLine& line = lines_[next_++];
      if (line.error) return end(line.error);
      producer_.push(*line.event);
    }
    if (next_ >= lines_.size()) return end(nullptr);
    wake_->wake();
    schedule();
  }

  // ended_ keeps schedule(), follow() and fire() away from the finished producer. A null error is
  // a normal finish.
  void end(std::exception_ptr error) {
    ended_ = true;
    producer_.finish(std::move(error));
    wake_->wake();
  }

  Clock& clock_;
  const std::vector<ReplayLine>& lines_;
  EngineEventStream::Producer producer_;
  std::shared_ptr<RunControl> control_;
  std::shared_ptr<PumpWaker> wake_;
  double started_;
  std::size_t next_ = 0;
  std::optional<Clock::Ticket> ticket_;
  bool held_ = false;
  double heldSince_ = 0;
  bool ended_ = false;
};

ReplayJobs::ReplayJobs(Clock& clock, Replays replays)
    : clock_(clock), replays_(std::move(replays)) {}

ReplayJobs::~ReplayJobs() = default;

EngineEventStream ReplayJobs::start(const std::vector<ReplayLine>& lines,
                                    std::shared_ptr<RunControl> control,
                                    std::shared_ptr<PumpWaker> wake) {
  // Ended feeds are dropped here and not as they end, because end() can run inside the
  // followControls() loop over feeds_.
  std::erase_if(feeds_, [](const std::shared_ptr<Feed>& feed) { return feed->ended(); });
  auto [stream, producer] = EngineEventStream::make();
  auto feed = std::make_shared<Feed>(clock_, lines, std::move(producer), std::move(control),
                                     std::move(wake));
  feeds_.push_back(feed);
  // schedule() calls weak_from_this(), which needs a shared_ptr owner, so it cannot move into the
  // constructor.
  feed->schedule();
  return std::move(stream);
}

EngineEventStream ReplayJobs::plan(const RunRequest&, std::shared_ptr<PumpWaker> wake) {
  return start(replays_.plan, nullptr, std::move(wake));
}

EngineEventStream ReplayJobs::run(const RunRequest&, std::shared_ptr<RunControl> control,
                                  std::shared_ptr<PumpWaker> wake) {
  if (!replays_.run) return endedAtOnce(std::move(wake));
  return start(*replays_.run, std::move(control), std::move(wake));
}

EngineEventStream ReplayJobs::fill(const Destination&, const Destination&, const CameraProfile&,
                                   const std::string&, std::int64_t,
                                   std::shared_ptr<RunControl> control,
                                   std::shared_ptr<PumpWaker> wake) {
  if (!replays_.fill) return endedAtOnce(std::move(wake));
  return start(*replays_.fill, std::move(control), std::move(wake));
}

void ReplayJobs::followControls() {
  for (const auto& feed : feeds_) feed->follow();
}

EngineEventStream ReplayJobs::endedAtOnce(std::shared_ptr<PumpWaker> wake) {
  auto [stream, producer] = EngineEventStream::make();
  producer.finish(std::make_exception_ptr(std::runtime_error("The replay holds no run.")));
  wake->wake();
  return std::move(stream);
}

}  // namespace vessik::app::tool
