#pragma once
// Keeps a comparison's progress from flooding the GUI thread: a report crosses only when enough
// time passed since the last one that crossed, or when it is the final one. Used on the worker
// thread; one per comparison.

#include <optional>

#include "engine/mirror/mirror_progress.hpp"

namespace vessik::app {

class ProgressThrottle {
 public:
  explicit ProgressThrottle(double interval = 0.3) : interval_(interval) {}

  /// True when progress should cross at time now (seconds on any steady scale): more than the
  /// interval passed since the last report that crossed (the first always does), or every byte
  /// is read. Remembers now when it answers true.
  bool pass(const MirrorProgress& progress, double now);

 private:
  double interval_;
  std::optional<double> last_;
};

}  // namespace vessik::app
