#pragma once
// Comparisons and mirrors read from files for `vessik-app-tool mirror`, on virtual time: the
// engine's worker thread waits for the tool to move the clock to each line's time.

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "Vessik/run/engine_jobs.hpp"
#include "engine/core/dates.hpp"

namespace vessik::app::tool {

/// One line of a comparison or mirror replay, at seconds after the job started.
struct MirrorReplayLine {
  double at = 0;
  std::variant<std::monostate, MirrorProgress, MirrorPlan, EngineEvent, MirrorSummary> value;
  std::exception_ptr error;  // a streamError line
};

/// A comparison replay: {"t","progress":{…}} lines, then {"t","plan":{…}} (the plan as
/// `vessik-engine mirror-plan` prints it) or {"t","streamError":{…}}.
std::vector<MirrorReplayLine> readCompareReplay(const std::filesystem::path& file);
/// A mirror replay: the lines `vessik-engine mirror` prints (events, then the summary or a
/// streamError), each with "t".
std::vector<MirrorReplayLine> readMirrorReplay(const std::filesystem::path& file);

/// Replays both jobs on the worker threads the model starts. At each line a job follows its
/// control as the engine does between files: stopped, it ends with the engine's stop; paused, it
/// holds, and later lines move on by the time held. A job without its file, or whose file ends
/// without a result, fails with a plain error.
class MirrorReplayJobs : public EngineJobs {
 public:
  MirrorReplayJobs(Date start, std::optional<std::vector<MirrorReplayLine>> compare,
                   std::optional<std::vector<MirrorReplayLine>> mirror);
  ~MirrorReplayJobs() override;

  // Not replayed: these fail with a plain error.
  EngineEventStream plan(const RunRequest&, std::shared_ptr<PumpWaker> wake) override;
  EngineEventStream run(const RunRequest&, std::shared_ptr<RunControl>,
                        std::shared_ptr<PumpWaker> wake) override;
  EngineEventStream fill(const Destination&, const Destination&, const CameraProfile&,
                         const std::string&, std::int64_t, std::shared_ptr<RunControl>,
                         std::shared_ptr<PumpWaker> wake) override;
  std::optional<ArchiveScan> scanArchive(const Destination&) override { return std::nullopt; }
  std::optional<ParityReport> parity(const Destination&, const Destination&) override {
    return std::nullopt;
  }

  MirrorPlan compare(const Destination& a, const Destination& b, bool thorough, RunControl& control,
                     const std::function<void(const MirrorProgress&)>& progress) override;
  MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId, std::int64_t chunkSize,
                       RunControl& control,
                       const std::function<void(const EngineEvent&)>& events) override;

  // The tool's side, on the GUI thread.
  /// Jobs waiting for time or holding for a pause that nothing has released yet.
  int quietJobs() const;
  /// The earliest time a waiting job waits for.
  std::optional<Date> nextDue() const;
  /// Time moved to now: jobs whose line fell due go on.
  void advanced(Date now);
  /// Wakes every job to look at its control again (after a stop or a resume outside a turn of
  /// the clock).
  void poke();

 private:
  /// A job waiting for its line's time, or holding while paused.
  struct Waiter {
    double due = 0;
    bool hold = false;
    RunControl* control = nullptr;
  };
  /// Whether what a waiter waits for has come; read under the lock.
  bool ready(const Waiter& waiter) const;
  /// Waits for the line's time (shifted by the time held), then follows control; throws the
  /// engine's stop.
  void reach(double at, double& held, RunControl& control);

  Date start_;
  std::optional<std::vector<MirrorReplayLine>> compare_, mirror_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Date now_;
  std::vector<Waiter*> waiters_;
};

}  // namespace vessik::app::tool
