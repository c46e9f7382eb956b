#include "Vessik/runwords/carry_pace.hpp"

#include <algorithm>

#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "engine/backup/records/job_progress.hpp"

namespace vessik::app {

LiveChecks liveChecks(const RunState& state) {
  // The copies as destinations() numbers them (the first copyCount targets, from 1), read in
  // place: this runs after every batch of engine events.
  const int copyTotal = std::min<int>(state.copyCount, static_cast<int>(state.targets.size()));
  const std::vector<int> waiting = waitingCopies(state);
  LiveChecks live;
  for (int copy = 1; copy <= copyTotal; ++copy) {
    if (std::find(waiting.begin(), waiting.end(), copy) != waiting.end() ||
        state.lost.contains(copy))
      continue;
    const auto it = state.checked.find(copy);
    const int checked = it == state.checked.end() ? 0 : it->second;
    live.checked = live.count == 0 ? checked : std::min(live.checked, checked);
    if (live.count++ == 0) live.first = copy;
  }
  return live;
}

std::optional<ProgressEvent> checkedProgress(const CarryPace& pace, int checked, Date now) {
  if (checked <= 0 || pace.bytesAfter.empty()) return std::nullopt;
  // A file found already on every copy is checked before the engine reports its progress.
  const std::size_t files = std::min(static_cast<std::size_t>(checked), pace.bytesAfter.size());
  const std::int64_t bytes = std::min(pace.bytesAfter[files - 1], pace.bytesTotal);
  return progressAt(bytes, pace.bytesTotal, now.secondsSince1970 - pace.started.secondsSince1970);
}

}  // namespace vessik::app
