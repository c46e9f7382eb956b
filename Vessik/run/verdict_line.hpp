#pragma once
// Small pure helpers of the run: the verdict in a few words, a card's own volume name when it
// says more than its title, and relative paths grouped by folder. Any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/run_summary.hpp"

namespace vessik::app {

class RunStore;

/// "clear, 2 copies verified", "partial, 1 of 2 copies verified", "not safe to format".
std::string verdictLine(const RunVerdict& verdict);

/// The trimmed volume name, or nullopt when it is blank, a default name ("untitled", "no name",
/// "noname") or the title but for letter case.
std::optional<std::string> distinctVolumeName(std::string_view volumeName, std::string_view title);

/// Each path under its folder (the path without its last component; "" for a bare name), in
/// list order within a folder.
std::map<std::string, std::vector<std::string>> groupByFolder(
    const std::vector<std::string>& paths);

/// The run's summary once a fill from copy `from` brought copy `to` up. The card's counts stay
/// the run's (a fill counts the copy's files, not the card's). When the fill checked every file
/// `to` lacked, `to` joins the verified copies, its old failures, waiting and loss are dropped and
/// the verdict is decided again by the engine's rule; otherwise, or when the run did not verify
/// `from` or saw its card change, the run's summary is returned as it was.
RunSummary caughtUp(const RunSummary& run, const RunSummary& fill, int from, int to);

/// caughtUp for a fill between two drives that numbers its copies its own way: `from` and `to`
/// are found among the run's `copies` by folder, and by volume UUID when both know one; the
/// fill's copy numbers become the run's. The run's summary as it was when either is not one of
/// the run's copies.
RunSummary caughtUpByDrive(const RunSummary& run, const std::vector<Destination>& copies,
                           const RunSummary& fill, const Destination& from, const Destination& to);

/// Whether the run verified `from` and waits for `to` (its drive was away), each found among the
/// run's `copies` as caughtUpByDrive finds them: a fill between them is the catch-up the run's
/// hand back promised.
bool waitsForCatchUp(const RunSummary& run, const std::vector<Destination>& copies,
                     const Destination& from, const Destination& to);

/// The copies a summary counts as verified: its verdict's distinct disks, else its verified
/// copies.
int verifiedCount(const RunSummary& summary);

/// Gives the run history's record of the summary's job the summary's verdict and verified copies
/// (what the last-run strip and the history read), and its kept summary; nothing when the history
/// has no such record.
void recordVerdict(RunStore& store, const RunSummary& summary);

/// Brings up every recorded run of a card as a fill from `from` to `to` brought up its copies
/// (caughtUpByDrive over the record's kept summary and copies), with readAt only runs that had
/// ended when the fill's source was read: the card need not be plugged in for its history to
/// tell what the copies hold. Writes the history only when a record changed.
void raiseRecordedRuns(RunStore& store, const RunSummary& fill, const Destination& from,
                       const Destination& to, std::optional<Date> readAt = std::nullopt);

}  // namespace vessik::app
