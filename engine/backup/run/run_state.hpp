#pragma once
// What one run learns and counts from the start of copying to the summary. Changed on the run's
// thread only; the summary is made of it.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup/records/copy_check.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/backup/store/job_journal.hpp"

namespace vessik {

struct RunState {
  JobJournal journal;                  // saved by whoever changes it
  std::set<int> lost;                  // copies given up for the rest of the run
  std::map<int, CopyRefusal> refused;  // why, for those whose drive refused a file
  /// copy -> the last check on that copy of each prepared item, by its place among them (none
  /// before its first), and of each name that is no item's (one that cannot be carried).
  std::map<int, std::vector<std::optional<CopyCheck>>> checks;
  std::map<int, std::map<std::string, CopyCheck>> otherChecks;
  std::vector<FailedFile> failed;  // in the order the failures happened
  int copied = 0;                  // items written and verified by this run
  std::int64_t bytesCopied = 0;
  int alreadyPresent = 0;      // items every copy already held
  std::int64_t bytesDone = 0;  // bytes of the items gone through, for progress
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  explicit RunState(std::string jobId) { journal.jobId = std::move(jobId); }
};

}  // namespace vessik
