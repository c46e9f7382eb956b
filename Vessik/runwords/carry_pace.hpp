#pragma once
// The carry's pace as the desk shows it. The engine's progress counts the bytes it has copied, but
// a file is done only once every copy has read it back and checked it, a batch or more later (and
// the last batches wait for the drives to flush): a time left of the copying alone ends seconds
// before the work does. So the desk's progress counts the bytes of the files checked on every live
// copy, and its rate and time left are theirs.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/backup/records/engine_event.hpp"
#include "engine/core/dates.hpp"

namespace vessik::app {

struct RunState;

/// What the carry went through so far, by the engine's progress events.
struct CarryPace {
  Date started = {};
  /// The bytes the engine had gone through after each of its files, in its order: the engine
  /// reports progress once a file, and checks the files in the order it copied them.
  std::vector<std::int64_t> bytesAfter = {};
  std::int64_t bytesTotal = 0;
  bool operator==(const CarryPace&) const = default;
};

/// The copies of the carry that are live (neither waiting for their drive nor lost), in copy order:
/// how many, the first's number (0 without one) and the files checked on every one of them (the
/// smallest count; 0 without a live copy), the number the count line and the tiles show.
struct LiveChecks {
  int count = 0;
  int first = 0;
  int checked = 0;
};
LiveChecks liveChecks(const RunState& state);

/// The progress of the work: the bytes of the first `checked` files the engine went through, with
/// their rate since the carry started and the time left at that rate. None before anything was
/// checked, or before the engine reported any progress.
std::optional<ProgressEvent> checkedProgress(const CarryPace& pace, int checked, Date now);

}  // namespace vessik::app
