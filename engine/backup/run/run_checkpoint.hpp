#pragma once
// The run's pause-and-stop checkpoint: where the run's thread heeds its control, before each
// item, after each chunk and in a commit. On the run's thread; the control's lock is held only to
// read its flags and while waiting, never while an event goes out or a file is touched.

#include <functional>
#include <string>
#include <vector>

#include "engine/backup/run/journal_keeper.hpp"
#include "engine/backup/run/partial_writer.hpp"
#include "engine/backup/run/run_events.hpp"

namespace vessik {

class RunControl;

class RunCheckpoint {
 public:
  /// Where a checkpoint stands: before an item, after one of its chunks, or before a pending write
  /// of a commit is verified.
  enum class Where { beforeItem, afterChunk, inCommit };

  /// abandon: closes, deletes and unlists the item's writers cut short by a stop. Every reference
  /// outlives the checkpoint.
  RunCheckpoint(RunControl& control, RunEvents& events, const JournalKeeper& journal,
                std::function<void(std::vector<PartialWriter>&)> abandon);

  /// Emits paused (naming rel) when the job is paused and not stopped, then waits while it stays
  /// paused. A stop found before an item throws EngineError::stopped, and a journal refused there
  /// JournalNotSaved; after a chunk a stop first abandons the item's writers and emits stopped
  /// naming rel. In a commit a stop is not acted on.
  void at(const std::string& rel, Where where, std::vector<PartialWriter>* writers = nullptr);

 private:
  RunControl& control_;
  RunEvents& events_;
  const JournalKeeper& journal_;
  std::function<void(std::vector<PartialWriter>&)> abandon_;
};

}  // namespace vessik
