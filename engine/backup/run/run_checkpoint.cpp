// The run's pause-and-stop checkpoint, on the run's thread.

#include "engine/backup/run/run_checkpoint.hpp"

#include <utility>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"

namespace vessik {

RunCheckpoint::RunCheckpoint(RunControl& control, RunEvents& events, const JournalKeeper& journal,
                             std::function<void(std::vector<PartialWriter>&)> abandon)
    : control_(control), events_(events), journal_(journal), abandon_(std::move(abandon)) {}

void RunCheckpoint::at(const std::string& rel, Where where, std::vector<PartialWriter>* writers) {
  if (where == Where::beforeItem) journal_.endIfRefused();
  const RunControl::Flags seen = control_.flags();
  if (seen.isPaused && !seen.isStopped) events_.send(EngineEvent::paused(ControlEvent{rel}));
  const RunControl::Flags now = control_.waitWhilePaused();
  // A commit goes on through a stop: what was written completely is still verified and placed.
  if (!now.isStopped || where == Where::inCommit) return;
  if (where == Where::afterChunk) {
    if (writers) abandon_(*writers);
    events_.send(EngineEvent::stopped(ControlEvent{rel}));
  }
  throw EngineError::stopped();
}

}  // namespace vessik
