// The copying phase's events, sent on the run's thread.

#include "engine/backup/run/run_events.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/backup/records/job_progress.hpp"

namespace vessik {

// Wraps each outcome or progress figure in an event and passes it straight to the emitter, holding
// nothing back.
void RunEvents::file(int copy, const std::string& rel, const std::string& sha, CopyCheck check,
                     std::optional<std::string> destPath) const {
  emit_(EngineEvent::file(FileEvent{copy, rel, sha, check, std::move(destPath), std::nullopt}));
}

void RunEvents::progress(std::int64_t total) {
  // The cap is written back to the shared state: 120 bytes counted against a total of 100 leave
  // bytesDone at 100.
  state_.bytesDone = std::min(total, state_.bytesDone);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - state_.started).count();
  emit_(EngineEvent::progress(progressAt(state_.bytesDone, total, elapsed)));
}

}  // namespace vessik
