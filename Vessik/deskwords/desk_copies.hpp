#pragma once
// The desk's view of the saved copies: their rows, the spare drives, the engine destinations a
// count or a comparison uses, the saved copy a drive becomes, and the words about two copies out
// of step and the fill that catches one up. Pure functions of resolved copy targets and the
// mounted volumes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/deskwords/desk_guest.hpp"
#include "Vessik/foundation/run_history.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "engine/mirror/parity_report.hpp"

namespace vessik::app {

/// One row per saved copy (targets resolved in saved order); without saved copies one row per
/// drive, named after it.
std::vector<CopyRow> copyRows(const std::vector<CopyTarget>& saved,
                              const std::vector<MountedVolume>& volumes,
                              const std::vector<MountedVolume>& drives);

/// Drives that are no saved copy's, each offered for the copies whose drive is missing and, below
/// two copies, as a further copy. Empty while no copy is saved.
std::vector<SpareDrive> spareDrives(const std::vector<CopyTarget>& saved,
                                    const std::vector<MountedVolume>& volumes,
                                    const std::vector<MountedVolume>& drives);

/// Copy 1 and copy 2 when exactly two are saved and both can be reached (a folder always can).
std::optional<std::pair<Destination, Destination>> savedDestinations(
    const std::vector<CopyTarget>& saved, const std::vector<MountedVolume>& volumes);

/// Where a backup would go: the first two saved copies, else the first drive, else here.
std::vector<Destination> defaultDestinations(const std::vector<CopyTarget>& saved,
                                             const std::vector<MountedVolume>& drives,
                                             const CopyTarget& here);

/// The saved copy for the root of a drive: its name, its UUID, and its path when it has none.
SavedCopy savedCopyOf(const MountedVolume& drive);

/// The gap a comparison of copy a and copy b shows: b's first, then a's; none in step or
/// without a report.
std::optional<OutOfStep> outOfStepOf(const std::optional<ParityReport>& report,
                                     const Destination& a, const Destination& b);
/// "Copy 3 missing files to Copy 2 from Copy 1"; none in step.
std::optional<std::string> outOfStepTitle(const std::optional<OutOfStep>& gap);
/// What the gap means; none in step or while a fill runs.
std::optional<std::string> outOfStepSentence(const std::optional<OutOfStep>& gap, bool filling);

/// Whether a fill reached every file: yes; no (the work stopped, or a file never reached the
/// copy); or no because the copy's drive, or the drive it copied from, went while it ran.
enum class FillEnding { whole, unfinished, copyWent, sourceWent };
/// What the system said when a fill stopped short: the drive it copied from (named when that
/// drive went), and the copy's refusal of a file (full, not writable, another refusal).
struct FillReason {
  std::string from;
  std::optional<CopyRefusal> refusal;
};
/// How a catch-up fill of `to` ended: files checked, files that failed their check, and whether
/// it reached every file; an unfinished fill names the copy's refusal in the run's words.
std::string fillResultText(const std::string& to, int copied, int failed, FillEnding ending,
                           const FillReason& reason = {});

}  // namespace vessik::app
