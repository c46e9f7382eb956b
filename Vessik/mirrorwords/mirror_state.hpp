#pragma once
// The state of one mirror of two drives as plain values: the mirror model (Vessik/mirror) holds
// one MirrorState and tells observers when a field changes; the words read it.

#include <cstdint>
#include <optional>
#include <string>

#include "Vessik/runwords/run_state.hpp"
#include "assistant/agent_records.hpp"
#include "engine/core/dates.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_progress.hpp"
#include "engine/mirror/mirror_summary.hpp"

namespace vessik::app {

/// Where a mirror stands, in order.
enum class MirrorStage { pick, comparing, compared, copying, done };

/// Which way a mirror copies: both drives receive, only drive 1, only drive 2.
enum class MirrorDirection { both, toFirst, toSecond };

/// Bytes copied so far and bytes to copy.
struct CopyBytes {
  std::int64_t done = 0;
  std::int64_t total = 0;
  bool operator==(const CopyBytes&) const = default;
};

struct MirrorState {
  MirrorStage stage = MirrorStage::pick;
  std::optional<CopyTarget> first;   // drive 1, "A"
  std::optional<CopyTarget> second;  // drive 2, "B"
  std::optional<MirrorProgress> reading;
  bool thorough = false;
  bool shown = true;
  Date started;  // start of the current comparison
  std::optional<MirrorPlan> plan;
  std::optional<CopyBytes> copying;
  std::optional<MirrorSummary> summary;
  std::optional<std::string> problem;
  MirrorDirection direction = MirrorDirection::both;
  std::optional<agent::AgentAnswer> explanation;
  std::optional<std::string> waitingFor;  // another job carrying to one of the drives
  std::optional<WriterWait> writerWait;   // another writer of a drive's records, while copying
  bool stopping = false;

  bool operator==(const MirrorState&) const = default;
};

/// The case names ("pick", "toFirst"); parsing answers none for any other text.
std::string stageName(MirrorStage stage);
std::optional<MirrorStage> stageNamed(const std::string& name);
std::string directionName(MirrorDirection direction);
std::optional<MirrorDirection> directionNamed(const std::string& name);

}  // namespace vessik::app
