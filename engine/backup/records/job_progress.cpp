/*
 * Computes a job's progress figures from its totals alone, keeping no state between calls.
 */
#include "engine/backup/records/job_progress.hpp"

#include <algorithm>
#include <cmath>

namespace vessik {

ProgressEvent progressAt(std::int64_t bytesDone, std::int64_t bytesTotal, double elapsedSeconds) {
  ProgressEvent event;
  event.bytesDone = bytesDone;
  event.bytesTotal = bytesTotal;
  const double rate = static_cast<double>(bytesDone) / std::max(0.001, elapsedSeconds);
  // With no bytes done the division below would give infinity or NaN, which no int can hold.
  if (rate > 0) {
    event.secondsLeft = static_cast<int>(static_cast<double>(bytesTotal - bytesDone) / rate);
  }
  event.mbPerSecond = std::round(rate / 1'000'000 * 10) / 10;
  return event;
}

}  // namespace vessik
