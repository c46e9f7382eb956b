#pragma once
// Engine work off the GUI thread: each plan runs on a thread of its own feeding a stream, and one
// pump brings every stream's events back to the GUI thread in order, in short slices so the
// window stays lively.

#include <QObject>
#include <QPointer>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "engine/backup/camera/archive_scan.hpp"
#include "engine/backup/records/engine_event_stream.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_progress.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "engine/mirror/parity_report.hpp"

namespace vessik {
class RunControl;
class VessikEngine;
}  // namespace vessik

namespace vessik::app {

class EngineEventPump;

/// Wakes a pump from any thread; inert once the pump is gone. One queued call at a time.
class PumpWaker {
 public:
  void wake();
  /// A drain is queued for a pump that lives: what the streams were woken for is not all handled
  /// yet. A drain that runs out of its slice queues the next, so a reader on the GUI thread (a
  /// test) that waits until this is false has seen every event woken for before then handled.
  bool queued();

 private:
  friend class EngineEventPump;
  std::mutex mutex_;
  EngineEventPump* pump_ = nullptr;
  bool queued_ = false;
};

/// The engine's long jobs, each producing a stream of events; fakes script them in tests.
class EngineJobs {
 public:
  virtual ~EngineJobs() = default;
  /// Plans request on a thread of its own. wake is called after every event and at the end.
  virtual EngineEventStream plan(const RunRequest& request, std::shared_ptr<PumpWaker> wake) = 0;
  /// A plan read only for its counts (`wouldCopy`, `alreadySafe`): the real jobs read no capture
  /// date or place for it, so a card of any size is counted in about the time its listing takes.
  /// plan() unless overridden.
  virtual EngineEventStream count(const RunRequest& request, std::shared_ptr<PumpWaker> wake);
  /// Starts the run; its events come from the engine's own thread, read by one more that wakes.
  virtual EngineEventStream run(const RunRequest& request, std::shared_ptr<RunControl> control,
                                std::shared_ptr<PumpWaker> wake) = 0;
  /// Fills `to` with what it lacks of `from`, on a thread of its own.
  virtual EngineEventStream fill(const Destination& from, const Destination& to,
                                 const CameraProfile& profile, const std::string& jobId,
                                 std::int64_t chunkSize, std::shared_ptr<RunControl> control,
                                 std::shared_ptr<PumpWaker> wake) = 0;
  /// What an existing backup folder holds; none when it is not mounted or holds no media. Blocks:
  /// call it off the GUI thread.
  virtual std::optional<ArchiveScan> scanArchive(const Destination& destination) = 0;
  /// How two copies are out of step; none when either is not mounted. Blocks.
  virtual std::optional<ParityReport> parity(const Destination& a, const Destination& b) = 0;
  /// What each of two drives lacks of the other (VessikEngine::mirrorPlan). Blocks: progress is
  /// called on the calling thread. Throws EngineError (sourceMissing, stopped) and file errors;
  /// jobs that cannot compare (fakes of other work) throw std::logic_error.
  virtual MirrorPlan compare(const Destination& a, const Destination& b, bool thorough,
                             RunControl& control,
                             const std::function<void(const MirrorProgress&)>& progress);
  /// Carries plan out (VessikEngine::mirror), its journal in the engine's journal folder. Blocks:
  /// events come on the calling thread. Throws EngineError (stopped among them) and file errors;
  /// jobs that cannot mirror throw std::logic_error.
  virtual MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId,
                               std::int64_t chunkSize, RunControl& control,
                               const std::function<void(const EngineEvent&)>& events);

  /// The real jobs of engine; the engine stays alive while a job runs.
  static std::shared_ptr<EngineJobs> of(std::shared_ptr<const VessikEngine> engine);
  /// A new engine over this computer's disks, its journal in the store folder.
  static std::shared_ptr<EngineJobs> ofThisComputer();
};

/// Hands every job to other jobs; wrappers that watch or steer some jobs override only those.
class ForwardingJobs : public EngineJobs {
 public:
  explicit ForwardingJobs(std::shared_ptr<EngineJobs> inner) : inner_(std::move(inner)) {}

  EngineEventStream plan(const RunRequest& request, std::shared_ptr<PumpWaker> wake) override;
  EngineEventStream count(const RunRequest& request, std::shared_ptr<PumpWaker> wake) override;
  EngineEventStream run(const RunRequest& request, std::shared_ptr<RunControl> control,
                        std::shared_ptr<PumpWaker> wake) override;
  EngineEventStream fill(const Destination& from, const Destination& to,
                         const CameraProfile& profile, const std::string& jobId,
                         std::int64_t chunkSize, std::shared_ptr<RunControl> control,
                         std::shared_ptr<PumpWaker> wake) override;
  std::optional<ArchiveScan> scanArchive(const Destination& destination) override;
  std::optional<ParityReport> parity(const Destination& a, const Destination& b) override;
  MirrorPlan compare(const Destination& a, const Destination& b, bool thorough, RunControl& control,
                     const std::function<void(const MirrorProgress&)>& progress) override;
  MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId, std::int64_t chunkSize,
                       RunControl& control,
                       const std::function<void(const EngineEvent&)>& events) override;

 protected:
  EngineJobs& inner() { return *inner_; }

 private:
  std::shared_ptr<EngineJobs> inner_;
};

/// Runs job on a new owned thread (named name, stopped through stop when the program leaves) with
/// the producer of a new stream: every event job emits goes into the stream, then the stream
/// ends, with the error when job throws.
EngineEventStream startWorkerThread(std::function<void(const EngineEventStream::Producer&)> job,
                                    std::shared_ptr<PumpWaker> wake,
                                    std::string name = "engine work",
                                    std::function<void()> stop = {});

/// Brings streams to the GUI thread. Lives on the GUI thread.
class EngineEventPump : public QObject {
  Q_OBJECT

 public:
  /// Returns false to stop reading the stream (the rest is dropped, the end is not reported).
  using OnEvent = std::function<bool(const EngineEvent&)>;
  /// The stream ended; error is null when it ended normally.
  using OnEnd = std::function<void(std::exception_ptr error)>;
  using Id = int;

  static constexpr double sliceSeconds = 0.004;

  explicit EngineEventPump(QObject* parent = nullptr);
  ~EngineEventPump() override;

  std::shared_ptr<PumpWaker> waker() const { return waker_; }
  /// Reads stream from now on; events come in order to onEvent, then onEnd once.
  Id watch(EngineEventStream stream, OnEvent onEvent, OnEnd onEnd);
  /// Stops reading a stream: what it still holds is dropped, its end is not reported.
  void drop(Id id);
  bool watching(Id id) const;

  /// Handles what the streams hold for up to one slice; queues another call when more is left.
  void drain();

 private:
  struct Watched {
    Id id;
    EngineEventStream stream;
    OnEvent onEvent;
    OnEnd onEnd;
  };
  std::shared_ptr<PumpWaker> waker_;
  std::list<Watched> watched_;
  Id nextId_ = 1;
};

}  // namespace vessik::app
