/*
 * Puts a run's verdict into words and raises it once a later fill has brought a missing copy up.
 * caughtUpByDrive turns the fill's copy numbers into the run's through copyNumberOf, then caughtUp
 * merges the two and has decideVerdict judge again. raiseRecordedRuns applies this to recorded
 * runs, while recordVerdict stores one summary in its own record. Only these last two touch shared
 * state: they read the history from the store, change their local copy and set it back whole.
 */
#include "Vessik/run/verdict_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "Vessik/foundation/run_store.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

std::string verdictLine(const RunVerdict& verdict) {
  if (const auto* clear = std::get_if<RunVerdict::ClearCard>(&verdict.value)) {
    if (clear->copies == 1) return "clear, 1 copy verified";
    return fmt::format("clear, {} copies verified", clear->copies);
  }
  if (const auto* partial = std::get_if<RunVerdict::Partial>(&verdict.value))
    return fmt::format("partial, {} of {} copies verified", partial->verified, partial->required);
  return "not safe to format";
}

std::optional<std::string> distinctVolumeName(std::string_view volumeName, std::string_view title) {
  const std::string_view name = trimWhitespace(volumeName);
  if (name.empty()) return std::nullopt;
  // Letter case is ignored on both sides: " NO NAME " is dropped, and so is "Card A" under the
  // title "CARD A". The name returned keeps its own case.
  const std::string lower = lowercased(name);
  if (lower == "untitled" || lower == "no name" || lower == "noname") return std::nullopt;
  if (lower == lowercased(title)) return std::nullopt;
  return std::string(name);
}

std::map<std::string, std::vector<std::string>> groupByFolder(
    const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& path : paths) {
    // Trailing slashes go first, so "A/B/" is filed under "A" and not under "A/B". Then "A/B/c"
    // gives "A/B", "/c" gives "/" because the root slash is kept, and "c" gives "". The path
    // stored is the unaltered one.
    std::string_view folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string_view::npos ? std::string_view{}
                                             : folder.substr(0, slash == 0 ? 1 : slash);
    groups[std::string(folder)].push_back(path);
  }
  return groups;
}

RunSummary caughtUp(const RunSummary& run, const RunSummary& fill, int from, int to) {
  auto holds = [](const std::vector<int>& copies, int copy) {
    return std::find(copies.begin(), copies.end(), copy) != copies.end();
  };
  const auto* notSafe = std::get_if<RunVerdict::NotSafe>(&run.verdict.value);
  const bool cardChanged =
      notSafe && std::holds_alternative<NotSafeReason::CardChanged>(notSafe->reason.value);
  // Even one failed file in the fill leaves the run as it was, since a copy filled in part must
  // not count as verified.
  const bool checked = fill.failed.empty() && holds(fill.verifiedCopies, to);
  if (from == to || cardChanged || !checked || !holds(run.verifiedCopies, from)) return run;

  RunSummary merged = run;
  std::erase(merged.waitingCopies, to);
  std::erase(merged.lostCopies, to);
  std::erase_if(merged.failed, [to](const FailedFile& file) { return file.copy == to; });
  // The copy may be listed already; the check keeps it from appearing twice, and the sort restores
  // ascending order after the append.
  if (!holds(merged.verifiedCopies, to)) {
    merged.verifiedCopies.push_back(to);
    std::sort(merged.verifiedCopies.begin(), merged.verifiedCopies.end());
  }
  // Copies on one disk count once, as the run counted them.
  std::map<int, std::string> disks;
  // Each copy in a group is labelled after the group's first copy, so {1, 3} gives both "disk:1".
  // emplace keeps an existing label, so the run's grouping wins where the fill names the same
  // copy.
  for (const auto& groups : {run.sameDiskGroups, fill.sameDiskGroups})
    for (const std::vector<int>& group : groups)
      for (int copy : group)
        if (!group.empty()) disks.emplace(copy, "disk:" + std::to_string(group.front()));
  // Refusals recorded with a lost drive are passed on for the other copies; the one for the copy
  // just filled no longer holds.
  std::map<int, CopyRefusal> refused;
  if (notSafe)
    if (const auto* lost = std::get_if<NotSafeReason::DriveLost>(&notSafe->reason.value))
      for (const CopyRefusal& refusal : lost->refused)
        if (refusal.copy != to) refused.emplace(refusal.copy, refusal);
  merged.verdict = decideVerdict(true, merged.failed,
                                 std::set<int>(merged.lostCopies.begin(), merged.lostCopies.end()),
                                 merged.verifiedCopies, merged.requiredCopies, disks, refused);
  return merged;
}

namespace {

// The number of the run's copy that drive is: the same folder, and the same volume when both know
// theirs (a stranger mounted at a copy's folder is not that copy).
std::optional<int> copyNumberOf(const std::vector<Destination>& copies, const Destination& drive) {
  for (const Destination& copy : copies) {
    if (copy.volume && drive.volume && copy.volume != drive.volume) continue;
    if (standardPath(copy.url) == standardPath(drive.url)) return copy.copy;
  }
  return std::nullopt;
}

}  // namespace

RunSummary caughtUpByDrive(const RunSummary& run, const std::vector<Destination>& copies,
                           const RunSummary& fill, const Destination& from, const Destination& to) {
  const std::optional<int> runFrom = copyNumberOf(copies, from);
  const std::optional<int> runTo = copyNumberOf(copies, to);
  if (!runFrom || !runTo) return run;
  auto renumber = [&](int copy) {
    // A fill copy that is neither end turns negative, such as 3 to -4, so it cannot be taken for
    // the run's own copy 3.
    return copy == from.copy ? *runFrom : copy == to.copy ? *runTo : -copy - 1;
  };
  RunSummary renumbered = fill;
  for (int& copy : renumbered.verifiedCopies) copy = renumber(copy);
  for (std::vector<int>& group : renumbered.sameDiskGroups)
    for (int& copy : group) copy = renumber(copy);
  for (FailedFile& file : renumbered.failed) file.copy = renumber(file.copy);
  return caughtUp(run, renumbered, *runFrom, *runTo);
}

bool waitsForCatchUp(const RunSummary& run, const std::vector<Destination>& copies,
                     const Destination& from, const Destination& to) {
  const std::optional<int> runFrom = copyNumberOf(copies, from);
  const std::optional<int> runTo = copyNumberOf(copies, to);
  // A drive not found among the run's copies arrives as nullopt and counts as not held, which
  // makes the whole answer false.
  auto holds = [](const std::vector<int>& list, std::optional<int> copy) {
    return copy && std::find(list.begin(), list.end(), *copy) != list.end();
  };
  return holds(run.verifiedCopies, runFrom) && holds(run.waitingCopies, runTo);
}

int verifiedCount(const RunSummary& summary) {
  if (auto* clear = std::get_if<RunVerdict::ClearCard>(&summary.verdict.value))
    return clear->copies;
  if (auto* partial = std::get_if<RunVerdict::Partial>(&summary.verdict.value))
    return partial->verified;
  // The set drops repeated numbers: {1, 1, 2} counts as 2.
  return static_cast<int>(
      std::set<int>(summary.verifiedCopies.begin(), summary.verifiedCopies.end()).size());
}

void recordVerdict(RunStore& store, const RunSummary& summary) {
  RunHistory history = store.history();
  // Searched from the back, so if several records share the job id only the last one is changed.
  for (auto run = history.runs.rbegin(); run != history.runs.rend(); ++run) {
    if (run->jobId != summary.jobId) continue;
    run->verdict = summary.verdict;
    run->verifiedCopies = verifiedCount(summary);
    if (run->cardRun) run->cardRun->summary = keptSummary(summary);
    store.setHistory(history);
    return;
  }
}

void raiseRecordedRuns(RunStore& store, const RunSummary& fill, const Destination& from,
                       const Destination& to, std::optional<Date> readAt) {
  RunHistory history = store.history();
  bool raised = false;
  for (RunRecord& run : history.runs) {
    if (!run.cardRun) continue;
    // A run dated exactly at readAt still qualifies; a later one may hold files that were not
    // there when the source was read.
    if (readAt && run.date.secondsSince1970 > readAt->secondsSince1970) continue;
    CardRun& kept = *run.cardRun;
    const RunSummary after = caughtUpByDrive(kept.summary, kept.copies, fill, from, to);
    if (after == kept.summary) continue;
    run.verdict = after.verdict;
    run.verifiedCopies = verifiedCount(after);
    kept.summary = keptSummary(after);
    raised = true;
  }
  if (raised) store.setHistory(history);
}

}  // namespace vessik::app
