#pragma once
// Preparing a run and the dry run, with the tallies over prepared items that the plan and the run
// share. Each takes what it needs: the context for the journals, volumes and dates, the request,
// and where its events go.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/camera/clip_gap.hpp"
#include "engine/backup/camera/clock_conflict.hpp"
#include "engine/backup/plan/prepared.hpp"
#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/backup/records/run_request.hpp"

namespace vessik {

/// What prepareRun keeps of each plugged-in copy's manifest besides the index: for a copy whose
/// file lacks files earlier jobs placed, the manifest with them (a run, which writes them), or
/// nothing (the dry run).
enum class PrepareScope { withManifests, indexOnly };

/// Checks the request, probes the copies, fingerprints and lists the source, sorts its files into
/// media items, helpers, junk and ignored files, and indexes what each plugged-in copy already
/// holds of the items' sizes (manifests unchanged since this process last read them are not
/// parsed again). Emits preflight, waitingForDrive (per copy not plugged in), cardSnapshot and
/// inventory. Writes nothing anywhere. Refuses with EngineError sourceMissing, noDestinations or
/// destinationOnCard, each announced first by an error event; an error of the source's listing
/// is thrown on unchanged, without an event.
PreparedRun prepareRun(const EngineContext& context, const RunRequest& request, const Emit& emit,
                       PrepareScope scope = PrepareScope::withManifests);

/// The dry run: prepares the request and works out what a run would do, emitting the report as
/// the last event (plan). Creates, changes and deletes nothing; reads the disk only to ask
/// whether a planned name on the first mounted copy is taken. Throws what prepareRun throws, after
/// its events; cannot fail once preparation succeeded.
PlanReport planRun(const EngineContext& context, const RunRequest& request, const Emit& emit);

/// Items without a place take the place of the nearest item of the same calendar day (in
/// timeZone, an Olson id; empty: the local zone) among those that had one before this call; the
/// earliest listed wins a tie.
void fillPlaces(std::vector<BackupItem>& items, std::string_view timeZone);
void fillPlaces(PackedItems& items, std::string_view timeZone);
/// One group per distinct groupKey, in the order keys first occur; items keep their order.
std::vector<std::vector<BackupItem>> groupItems(const std::vector<BackupItem>& items);
/// The same groups pointing into items, which must outlive them: no item is copied.
std::vector<std::vector<const BackupItem*>> groupsOf(const std::vector<BackupItem>& items);
/// The same groups held flat, by each item's place among the items: every item once, group after
/// group, and where each group ends (a card of many single-file groups would otherwise hold a
/// list for every file).
struct GroupOrder {
  std::vector<std::uint32_t> items;
  std::vector<std::uint32_t> ends;

  std::size_t size() const { return ends.size(); }
  std::span<const std::uint32_t> operator[](std::size_t group) const {
    const std::size_t start = group == 0 ? 0 : ends[group - 1];
    return {items.data() + start, ends[group] - start};
  }
};
GroupOrder groupOrderOf(const std::vector<BackupItem>& items);
GroupOrder groupOrderOf(const PackedItems& items);
/// The request's copies whose drive is there, in request order.
std::vector<int> mountedCopies(const RunRequest& request, const PreparedRun& prepared);
/// The path of the copy's first entry of the item's size that is the item: the same fingerprint
/// when both have one, else the same original name; none when there is none.
std::optional<std::string> knownEntry(const PreparedRun& prepared, int copy,
                                      const BackupItem& item);
/// The item is known on every mounted copy (and at least one is mounted): the run leaves it.
bool alreadySafe(const PreparedRun& prepared, const std::vector<int>& mountedCopies,
                 const BackupItem& item);
/// For each mounted copy: the bytes of the items not already safe, which the carry writes to
/// every mounted copy. Copies not mounted have no entry.
std::map<int, std::int64_t> neededBytes(const RunRequest& request, const PreparedRun& prepared);
/// Missing clip numbers per camera profile, profiles in ascending name order; none for a phone.
std::vector<ClipGap> clipGaps(const RunRequest& request, const std::vector<BackupItem>& items);
std::vector<ClipGap> clipGaps(const RunRequest& request, const PackedItems& items);
/// Files dated by modification time whose own folders receive no embedded-dated file. Pure.
std::optional<DateConflict> findDateConflict(const RunRequest& request,
                                             const PreparedRun& prepared);
/// Files whose camera clock looks never set, with the folder most other files go to. Pure.
std::optional<ClockConflict> findClockConflict(const RunRequest& request,
                                               const PreparedRun& prepared);

}  // namespace vessik
