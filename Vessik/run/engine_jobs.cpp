/*
 * Runs engine work on threads of its own and hands its events to handlers on the pump's thread.
 * startWorkerThread gives a job a producer; the job pushes each event and then wakes the shared
 * PumpWaker, which queues a drain of the pump. The drain reads the watched streams within a time
 * slice and calls the handlers given to watch. RealEngineJobs builds plan, count, run and fill
 * this way, while its scanArchive, parity, compare and mirror block the caller. The waker's mutex
 * guards the pump pointer and the queued flag, which the worker threads share with the pump.
 */
#include "Vessik/run/engine_jobs.hpp"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "Vessik/foundation/store_folder.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/devices/dated_files.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/vessik_engine.hpp"

namespace vessik::app {

void PumpWaker::wake() {
  std::lock_guard lock(mutex_);
  // While a drain is queued another wake adds nothing, because that drain will also read what was
  // pushed in the meantime.
  if (pump_ == nullptr || queued_) return;
  queued_ = true;
  // Posted with the lock still held: the pump's destructor takes the same lock, so the pump cannot
  // go away between the null check and this call.
  QMetaObject::invokeMethod(pump_, &EngineEventPump::drain, Qt::QueuedConnection);
}

// queued_ can stay true after the pump is gone, as no drain is left to clear it; the pointer check
// keeps a waiting reader from waiting forever.
bool PumpWaker::queued() {
  std::lock_guard lock(mutex_);
  return pump_ != nullptr && queued_;
}

EngineEventStream EngineJobs::count(const RunRequest& request, std::shared_ptr<PumpWaker> wake) {
  return plan(request, std::move(wake));
}

MirrorPlan EngineJobs::compare(const Destination&, const Destination&, bool, RunControl&,
                               const std::function<void(const MirrorProgress&)>&) {
  throw std::logic_error("these engine jobs do not compare drives");
}

MirrorSummary EngineJobs::mirror(const MirrorPlan&, const std::string&, std::int64_t, RunControl&,
                                 const std::function<void(const EngineEvent&)>&) {
  throw std::logic_error("these engine jobs do not mirror drives");
}

EngineEventStream ForwardingJobs::plan(const RunRequest& request, std::shared_ptr<PumpWaker> wake) {
  return inner_->plan(request, std::move(wake));
}
// Forwarded although the base class has a version: that one would call plan, and a cheaper count
// of the inner jobs would be lost.
EngineEventStream ForwardingJobs::count(const RunRequest& request,
                                        std::shared_ptr<PumpWaker> wake) {
  return inner_->count(request, std::move(wake));
}
EngineEventStream ForwardingJobs::run(const RunRequest& request,
                                      std::shared_ptr<RunControl> control,
                                      std::shared_ptr<PumpWaker> wake) {
  return inner_->run(request, std::move(control), std::move(wake));
}
EngineEventStream ForwardingJobs::fill(const Destination& from, const Destination& to,
                                       const CameraProfile& profile, const std::string& jobId,
                                       std::int64_t chunkSize, std::shared_ptr<RunControl> control,
                                       std::shared_ptr<PumpWaker> wake) {
  return inner_->fill(from, to, profile, jobId, chunkSize, std::move(control), std::move(wake));
}
std::optional<ArchiveScan> ForwardingJobs::scanArchive(const Destination& destination) {
  return inner_->scanArchive(destination);
}
std::optional<ParityReport> ForwardingJobs::parity(const Destination& a, const Destination& b) {
  return inner_->parity(a, b);
}
// Forwarded for the same reason as count: the inherited version would throw instead of reaching
// the inner jobs.
MirrorPlan ForwardingJobs::compare(const Destination& a, const Destination& b, bool thorough,
                                   RunControl& control,
                                   const std::function<void(const MirrorProgress&)>& progress) {
  return inner_->compare(a, b, thorough, control, progress);
}
MirrorSummary ForwardingJobs::mirror(const MirrorPlan& plan, const std::string& jobId,
                                     std::int64_t chunkSize, RunControl& control,
                                     const std::function<void(const EngineEvent&)>& events) {
  return inner_->mirror(plan, jobId, chunkSize, control, events);
}

namespace {

class RealEngineJobs : public EngineJobs {
 public:
  // counter_ takes its volumes, journal folder and hooks from engine_ and differs in its source of
  // dates. The initialisers read engine_, since the parameter has already been moved from.
  explicit RealEngineJobs(std::shared_ptr<const VessikEngine> engine)
      : engine_(std::move(engine)),
        counter_(std::make_shared<VessikEngine>(engine_->context().volumes,
                                                std::make_shared<NoEmbeddedDates>(),
                                                engine_->journalDirectory(), engine_->hooks())) {}

  EngineEventStream run(const RunRequest& request, std::shared_ptr<RunControl> control,
                        std::shared_ptr<PumpWaker> wake) override {
    // The engine feeds its own stream; this thread only passes its events on and wakes the pump.
    auto engineStream = std::make_shared<EngineEventStream>(engine_->run(request, control));
    // Leaving stops the run as Stop does; this thread passes on its last events, journal saved.
    return startWorkerThread(
        [engineStream, wake](const EngineEventStream::Producer& producer) {
          while (auto event = engineStream->next()) {
            // The push comes before the wake. The other way round, a drain could run in between,
            // find nothing, and leave the event lying until some later wake.
            producer.push(std::move(*event));
            wake->wake();
          }
          // The loop ends in the same way after success and after failure, so the error is asked
          // for here; rethrowing it lets startWorkerThread end the outer stream with it.
          if (auto error = engineStream->error()) std::rethrow_exception(error);
        },
        wake, "the run's events", [control] { control->stop(); });
  }

  EngineEventStream fill(const Destination& from, const Destination& to,
                         const CameraProfile& profile, const std::string& jobId,
                         std::int64_t chunkSize, std::shared_ptr<RunControl> control,
                         std::shared_ptr<PumpWaker> wake) override {
    // The arguments are captured by value, and the engine and control as shared pointers, because
    // the job goes on after fill has returned.
    return startWorkerThread(
        [engine = engine_, from, to, profile, jobId, chunkSize, control,
         wake](const EngineEventStream::Producer& producer) {
          engine->fill(from, to, profile, jobId, chunkSize, *control,
                       [&](const EngineEvent& event) {
                         producer.push(event);
                         wake->wake();
                       });
        },
        wake, "a fill", [control] { control->stop(); });
  }

  std::optional<ArchiveScan> scanArchive(const Destination& destination) override {
    return engine_->scanArchive(destination);
  }

  std::optional<ParityReport> parity(const Destination& a, const Destination& b) override {
    return engine_->parity(a, b);
  }

  MirrorPlan compare(const Destination& a, const Destination& b, bool thorough, RunControl& control,
                     const std::function<void(const MirrorProgress&)>& progress) override {
    return engine_->mirrorPlan(a, b, thorough, control, progress);
  }

  MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId, std::int64_t chunkSize,
                       RunControl& control,
                       const std::function<void(const EngineEvent&)>& events) override {
    return engine_->mirror(plan, jobId, chunkSize, control, events);
  }

  EngineEventStream plan(const RunRequest& request, std::shared_ptr<PumpWaker> wake) override {
    return planOn(engine_, request, std::move(wake), "a plan");
  }

  EngineEventStream count(const RunRequest& request, std::shared_ptr<PumpWaker> wake) override {
    return planOn(counter_, request, std::move(wake), "a count");
  }

 private:
  static EngineEventStream planOn(std::shared_ptr<const VessikEngine> engine,
                                  const RunRequest& request, std::shared_ptr<PumpWaker> wake,
                                  std::string name) {
    // No stop function is passed, unlike for run and fill: a plan has no RunControl, so the job
    // asks OwnedThreads::stopAsked itself.
    return startWorkerThread(
        [engine = std::move(engine), request, wake](const EngineEventStream::Producer& producer) {
          // The plan asks for the card's dates and places one file at a time: they are read
          // first on every core, and the plan finds them in the cache.
          if (const auto* dates = dynamic_cast<const MediaCaptureDates*>(&engine->dates()))
            dates->readAhead(filesDatedBy(request), [] { return OwnedThreads::stopAsked(); });
          engine->plan(request, [&](const EngineEvent& event) {
            // A plan asked to stop is thrown away: it ends at its next step.
            if (OwnedThreads::stopAsked()) throw EngineError::stopped();
            producer.push(event);
            wake->wake();
          });
        },
        wake, std::move(name));
  }

  // Must stay declared before counter_: members are initialised in this order, and counter_ is
  // built from engine_.
  std::shared_ptr<const VessikEngine> engine_;
  // The same inspector and journal folder, but no file's capture date or place is read.
  std::shared_ptr<const VessikEngine> counter_;
};

}  // namespace

std::shared_ptr<EngineJobs> EngineJobs::of(std::shared_ptr<const VessikEngine> engine) {
  return std::make_shared<RealEngineJobs>(std::move(engine));
}

std::shared_ptr<EngineJobs> EngineJobs::ofThisComputer() {
  return of(std::make_shared<VessikEngine>(std::make_shared<DiskInspector>(),
                                           std::make_shared<MediaCaptureDates>(),
                                           storeFolder() / "Journal"));
}

// The stream is returned at once and ends in one of three ways: normally, with what the job threw,
// or with the reason its thread did not start. The caller therefore learns of every such failure
// through the stream's end.
EngineEventStream startWorkerThread(std::function<void(const EngineEventStream::Producer&)> job,
                                    std::shared_ptr<PumpWaker> wake, std::string name,
                                    std::function<void()> stop) {
  auto [stream, producer] = EngineEventStream::make();
  try {
    // name and stop are passed without a move because the catch block below still uses both when
    // the start fails.
    OwnedThreads::start(
        name,
        [job = std::move(job), producer, wake] {
          try {
            job(producer);
            producer.finish();
          } catch (...) {
            producer.finish(std::current_exception());
          }
          // Wakes after finish, since the end is no event: a drain that took the last event may
          // have run before the stream was finished and would not have seen its end.
          wake->wake();
        },
        stop);
  } catch (const std::system_error& error) {
    // A job begun elsewhere (the run's own thread) ends as on Stop, its journal kept; the stream
    // says why.
    if (stop) stop();
    // A refused thread is reported under the job's name; another system error is passed on as it
    // is.
    producer.finish(
        std::make_exception_ptr(isThreadRefusal(error) ? threadRefusedError(name) : error));
    wake->wake();
  }
  // The explicit move is needed: stream is a structured binding, which a plain return would try to
  // copy.
  return std::move(stream);
}

EngineEventPump::EngineEventPump(QObject* parent)
    : QObject(parent), waker_(std::make_shared<PumpWaker>()) {
  // No lock is needed yet, as no other thread can hold the waker before the constructor ends.
  waker_->pump_ = this;
}

// Waits for a wake in progress, then makes later ones do nothing. Worker threads may still hold
// the waker, which outlives the pump through its shared pointer.
EngineEventPump::~EngineEventPump() {
  std::lock_guard lock(waker_->mutex_);
  waker_->pump_ = nullptr;
}

EngineEventPump::Id EngineEventPump::watch(EngineEventStream stream, OnEvent onEvent, OnEnd onEnd) {
  const Id id = nextId_++;
  watched_.push_back({id, std::move(stream), std::move(onEvent), std::move(onEnd)});
  // The stream may already hold events, or have ended, with its own wakes spent on drains that did
  // not yet know it. Without this wake such a stream could stay unread.
  waker_->wake();
  return id;
}

void EngineEventPump::drop(Id id) {
  watched_.remove_if([id](const Watched& w) { return w.id == id; });
}

bool EngineEventPump::watching(Id id) const {
  for (const auto& w : watched_)
    if (w.id == id) return true;
  return false;
}

void EngineEventPump::drain() {
  {
    std::lock_guard lock(waker_->mutex_);
    // Cleared before the streams are read: an event pushed after its stream was found empty then
    // queues a new drain. Cleared at the end instead, the flag would swallow that wake.
    waker_->queued_ = false;
  }
  using Steady = std::chrono::steady_clock;
  // One slice of 4 ms covers the whole pass, not each stream, so a busy stream early in the list
  // can use it up and leave the later ones to the next drain.
  const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                            std::chrono::duration<double>(sliceSeconds));
  bool more = false;
  // The ids are copied so that handlers can change the list during the pass. A stream added by a
  // handler is read in the drain that its own watch queues.
  std::vector<Id> ids;
  for (const auto& w : watched_) ids.push_back(w.id);
  for (Id id : ids) {
    // Handlers may watch or drop streams, so the entry is looked up again after each event.
    auto find = [&] {
      for (auto it = watched_.begin(); it != watched_.end(); ++it)
        if (it->id == id) return it;
      return watched_.end();
    };
    for (;;) {
      auto it = find();
      if (it == watched_.end()) break;
      // Tested between events, so a slow handler is never cut short and can overrun the slice. The
      // stream is not asked whether it holds anything; at worst one more drain finds nothing.
      if (Steady::now() >= deadline) {
        more = true;
        break;
      }
      if (auto event = it->stream.tryNext()) {
        // Called through a copy, because the handler may drop its own stream, which would destroy
        // the stored function while it runs.
        OnEvent onEvent = it->onEvent;
        if (!onEvent(*event)) drop(id);
        continue;
      }
      // Asked only once tryNext gives nothing, so the events waiting in the stream are handled
      // before its end is reported.
      if (it->stream.ended()) {
        // The handler and the error are taken out before the entry is erased, and the entry is
        // erased before the call. Inside onEnd, watching(id) is then already false, and the
        // handler may watch or drop streams without upsetting this loop.
        OnEnd onEnd = std::move(it->onEnd);
        std::exception_ptr error = it->stream.error();
        watched_.erase(it);
        onEnd(error);
      }
      // Reached when the stream is empty for now or has just ended; a live stream's next event
      // brings its own wake.
      break;
    }
  }
  // Queues another drain rather than looping on, so the GUI thread can handle its other events
  // between slices.
  if (more) waker_->wake();
}

}  // namespace vessik::app
