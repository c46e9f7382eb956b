#pragma once
// SIGINT and SIGTERM stop a long job as its control's stop does (the journal saved, the summary
// printed), rather than killing the tool in the middle of a file.

#include <atomic>
#include <memory>
#include <thread>

namespace vessik {
class RunControl;
}

namespace vessik::tool {

class StopOnSignals {
 public:
  /// Blocks SIGINT and SIGTERM for the whole process and watches for them on a thread of its
  /// own, which stops control at the first. Make it before any other thread: threads made
  /// earlier would still take the signals' default action. The signals stay blocked afterwards,
  /// so a late one is never fatal while the tool winds down.
  explicit StopOnSignals(std::shared_ptr<RunControl> control);
  /// Ends and joins the watching thread.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  /// Whether a signal stopped the job.
  bool caught() const { return caught_; }

 private:
  int signals_ = -1;  // signalfd
  int ended_ = -1;    // eventfd: the watcher's own end
  std::atomic<bool> caught_ = false;
  std::thread thread_;
};

}  // namespace vessik::tool
