#pragma once
// The events a run's copying phase sends: each file's outcome on each copy, progress, pause and
// stop. Sent from the run's thread only, so that a copy's events keep the order of its files.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/backup/records/copy_check.hpp"
#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/run/run_state.hpp"

namespace vessik {

class RunEvents {
 public:
  /// Both outlive the events.
  RunEvents(const Emit& emit, RunState& state) : emit_(emit), state_(state) {}

  void send(EngineEvent event) const { emit_(std::move(event)); }
  void file(int copy, const std::string& rel, const std::string& sha, CopyCheck check,
            std::optional<std::string> destPath = std::nullopt) const;
  /// One progress event for the run's total, from the bytes of the items gone through.
  void progress(std::int64_t total);

 private:
  const Emit& emit_;
  RunState& state_;
};

}  // namespace vessik
