/*
 * Judges each report against the time of the last one let through; a refusal leaves that time
 * unchanged.
 */
#include "Vessik/mirror/progress_throttle.hpp"

namespace vessik::app {

bool ProgressThrottle::pass(const MirrorProgress& progress, double now) {
  const bool final = progress.bytesRead == progress.bytesToRead;
  if (!final && last_ && now - *last_ <= interval_) return false;
  last_ = now;
  return true;
}

}  // namespace vessik::app
