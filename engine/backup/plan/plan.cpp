// The dry run: what a run of the request would copy, where each file would land, what each copy
// still lacks, and the date and clock questions to settle first. Writes nothing.

#include "engine/backup/plan/plan.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/camera/folder_pattern.hpp"
#include "engine/backup/plan/group_suffix.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Plain string order, with the bytes breaking ties between two spellings of one text so that the
// order is total.
bool textLess(const std::string& a, const std::string& b) {
  if (plainLess(a, b)) return true;
  if (plainLess(b, a)) return false;
  // Reached only when plainLess ranks neither text first. The raw bytes then decide, so two
  // different strings never compare as equal and a sort over distinct folders has a single result.
  return a < b;
}

// Item i's own folder for the date and clock questions: its own date, an empty card folder.
std::string ownFolder(const RunRequest& request, const PackedItems& items, std::size_t i) {
  // The profile is chosen by this item's own rel. In planRun the folder comes from the group's
  // lead and carries its card folder, so the two results can differ for one file.
  const CameraProfile& profile = request.profileForPath(items.relAt(i));
  const std::string* place = items.placeAt(i);
  return renderFolderPattern(profile.folderPattern, items.dateAt(i), profile, request.timeZone, "",
                             request.monthLocale,
                             request.placeName(place ? std::optional(*place) : std::nullopt));
}

// Whether item i's camera clock looks never set.
bool clockUnsetAt(const PreparedRun& prepared, std::size_t i) {
  // The empty check comes first so that the usual case, with no unset clock, builds no string per
  // item.
  return !prepared.clockUnset.empty() &&
         prepared.clockUnset.contains(std::string(prepared.items.relAt(i)));
}

// Counts files per folder and remembers one date for each. The date and clock questions both use
// it to name the folder where the bulk of the files go.
struct FolderTally {
  struct Entry {
    int count = 0;
    Date firstDate;
  };
  std::unordered_map<std::string, Entry> folders;

  void add(const std::string& folder, Date date) {
    // An existing entry is left as it is, so firstDate is the date of the first file added, not
    // the earliest one. A new entry starts at 0 and the next line makes it 1.
    auto [at, added] = folders.try_emplace(folder, Entry{0, date});
    ++at->second.count;
  }

  // The folder with the largest count; among equal counts the one first in text order.
  std::optional<std::pair<std::string, Date>> batch() const {
    const std::pair<const std::string, Entry>* best = nullptr;
    for (const auto& entry : folders) {
      // The map's iteration order is unspecified, so equal counts need the text order to give the
      // same answer each time. With A at 3, B at 5 and C at 5 the result is B, whichever is
      // visited first.
      if (!best || entry.second.count > best->second.count ||
          (entry.second.count == best->second.count && textLess(entry.first, best->first))) {
        best = &entry;
      }
    }
    if (!best) return std::nullopt;
    return std::make_pair(best->first, best->second.firstDate);
  }
};

}  // namespace

// Each group gets one folder and one suffix, then its members are tallied one by one. Totals that
// don't depend on the groups are filled in afterwards from the packed items and the prepared run.
PlanReport planRun(const EngineContext& context, const RunRequest& request, const Emit& emit) {
  // With indexOnly no manifests are kept in the prepared run, and the listing can end early with a
  // stopped error when the program is leaving.
  PreparedRun prepared = prepareRun(context, request, emit, PrepareScope::indexOnly);

  // The first of these copies is the one whose disk is asked about taken names. With none mounted,
  // first stays null and the disk is not consulted.
  const std::vector<int> mountedCopies = vessik::mountedCopies(request, prepared);
  const Destination* first = nullptr;
  for (const auto& destination : request.destinations)
    if (!mountedCopies.empty() && destination.copy == mountedCopies.front()) first = &destination;

  PlanReport report;
  // Full paths given out so far in this plan. Nothing is written, so the disk can't show that an
  // earlier group already took a name.
  std::unordered_set<std::string> claimed;
  struct Landing {
    int count = 0;
    std::vector<std::string> names;
  };
  std::unordered_map<std::string, Landing> landings;
  // Holds each folder once, added when its landing is created, so that the unordered landings can
  // be reported in a fixed order.
  std::vector<std::string> landingOrder;
  FileOps& files = fileOps();
  // The suffix searches on the first mounted copy, by folder.
  std::unordered_map<std::string, GroupSuffixes> suffixSearches;

  const GroupOrder groups = groupOrderOf(prepared.items);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // The group's members made whole for the while they are planned.
    std::vector<BackupItem> group;
    for (const std::uint32_t i : groups[g]) group.push_back(prepared.items[i]);
    // The lead is the group's first member in item order. Its date, place and profile decide the
    // folder for the whole group, which keeps members together even when their own dates fall on
    // different days.
    const BackupItem& lead = group.front();
    const CameraProfile& leadProfile = request.profileForPath(lead.rel);
    const std::string folder = renderFolderPattern(
        leadProfile.folderPattern, lead.date, leadProfile, request.timeZone, cardFolderOf(lead.rel),
        request.monthLocale, request.placeName(lead.place));

    // One suffix for the whole group: the first n at which no member's name on the first
    // mounted copy is claimed, taken, or held by a partial copy an interrupted run left.
    std::string suffix;
    if (first) {
      const fs::path base = first->url / folder;
      const auto taken = [&](const std::string& name) {
        const std::string path = (base / name).string();
        return claimed.contains(path) || files.exists(path) ||
               files.exists(partialPathFor(path).string());
      };
      // The search object is kept per folder, so later groups landing in the same folder use the
      // same one.
      suffix = suffixFor(suffixSearches[base.string()].firstFree(leadProfile.prefix, prepared.items,
                                                                 groups[g], taken));
    }

    for (const BackupItem& item : group) {
      const std::string name =
          finalFileName(request.profileForPath(item.rel).prefix, item.stem, suffix, item.ext);
      // Claimed for every member, also those already safe, and only after the group's suffix is
      // settled, so members never block one another.
      if (first) claimed.insert((first->url / folder / name).string());

      // The entry on the first mounted copy serves the example only. Whether the file counts as a
      // copy to make is decided by alreadySafe over all mounted copies, so a file can have a known
      // path and still be counted.
      const std::optional<std::string> known =
          first ? knownEntry(prepared, first->copy, item) : std::nullopt;
      if (!alreadySafe(prepared, mountedCopies, item)) {
        ++report.wouldCopy;
        if (item.place) ++report.places[*item.place];
        if (!report.firstDate || item.date < *report.firstDate) report.firstDate = item.date;
        if (!report.lastDate || item.date > *report.lastDate) report.lastDate = item.date;
        ++report.folders[folder];
        auto [landing, added] = landings.try_emplace(folder);
        if (added) landingOrder.push_back(folder);
        ++landing->second.count;
        if (landing->second.names.size() <= 3) landing->second.names.push_back(name);
      }

      // Taken from the first items in group order, whether or not they would be copied.
      if (report.examples.size() < 3) {
        report.examples.push_back(
            PlanExample{item.rel, known ? *known : folder + "/" + name, item.dateSource});
      }
    }
  }

  report.media = static_cast<int>(prepared.items.size());
  // Runs over all items, including those already safe, so bytes and dateFallbacks describe the
  // whole source and not just the work left.
  for (std::size_t i = 0; i < prepared.items.size(); ++i) {
    report.bytes += prepared.items.sizeAt(i);
    if (prepared.items.dateSourceAt(i) == DateSource::fileModified) {
      report.dateFallbacks.emplace_back(prepared.items.relAt(i));
    }
  }
  // Works because every item is in exactly one group and is counted at most once in wouldCopy: 10
  // items with 4 to copy leave 6.
  report.alreadySafe = report.media - report.wouldCopy;
  report.helpersSkipped = prepared.helpers;
  report.junkSkipped = prepared.junk;
  report.neededBytes = neededBytes(request, prepared);
  for (const auto& destination : request.destinations) {
    auto found = prepared.mounted.find(destination.copy);
    if (found == prepared.mounted.end() || !found->second) {
      report.waitingCopies.push_back(destination.copy);
    }
  }
  report.sameDiskGroups = prepared.sameDiskGroups;
  report.clipGaps = clipGaps(request, prepared.items);
  report.dateConflict = findDateConflict(request, prepared);
  report.clockConflict = findClockConflict(request, prepared);

  std::sort(landingOrder.begin(), landingOrder.end(), textLess);
  for (const std::string& folder : landingOrder) {
    Landing& landing = landings[folder];
    report.landing.push_back(FolderLanding{folder, landing.count, std::move(landing.names)});
  }
  // These lists are moved out, so this has to come after the calls above that read the prepared
  // run and before it is reset.
  report.invalidNames = std::move(prepared.invalidNames);
  report.linksOutside = std::move(prepared.linksOutside);

  // The prepared value (manifests, indexes) is let go before the report travels on.
  prepared = PreparedRun{};
  emit(EngineEvent::plan(report));
  return report;
}

std::optional<DateConflict> findDateConflict(const RunRequest& request,
                                             const PreparedRun& prepared) {
  // A fallback date in the request already answers this question, so it isn't asked again.
  if (request.fallbackDate) return std::nullopt;

  const PackedItems& items = prepared.items;
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Files with an unset clock are left to findClockConflict. Their dates would otherwise add
    // misleading folders to the tally.
    if (!clockUnsetAt(prepared, i)) candidates.push_back(i);
  }
  FolderTally tally;
  for (const std::size_t i : candidates) {
    if (items.dateSourceAt(i) == DateSource::embedded)
      tally.add(ownFolder(request, items, i), items.dateAt(i));
  }
  auto batch = tally.batch();
  // No file has an embedded date, so there is no main folder to compare the others with.
  if (!batch) return std::nullopt;

  DateConflict conflict;
  for (const std::size_t i : candidates) {
    if (items.dateSourceAt(i) != DateSource::fileModified) continue;
    std::string folder = ownFolder(request, items, i);
    // A file whose folder also receives embedded-dated files raises no question. Only folders
    // reached by modification time alone remain.
    if (tally.folders.contains(folder)) continue;
    conflict.files.emplace_back(items.relAt(i));
    conflict.fallbackFolders.push_back(std::move(folder));
  }
  if (conflict.files.empty()) return std::nullopt;
  auto& folders = conflict.fallbackFolders;
  // Several files can share a folder, and unique drops only adjacent repeats, so the sort must
  // come first.
  std::sort(folders.begin(), folders.end(), textLess);
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  conflict.batchFolder = batch->first;
  conflict.batchDate = batch->second;
  return conflict;
}

std::optional<ClockConflict> findClockConflict(const RunRequest& request,
                                               const PreparedRun& prepared) {
  if (request.clockDate || prepared.clockUnset.empty()) return std::nullopt;

  ClockConflict conflict;
  FolderTally others;
  const PackedItems& items = prepared.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Date date = items.dateAt(i);
    if (clockUnsetAt(prepared, i)) {
      // An empty files list marks the first hit, so the date has to be set before the file is
      // added. The result is the earliest date among the unset files.
      if (conflict.files.empty() || date < conflict.date) conflict.date = date;
      conflict.files.emplace_back(items.relAt(i));
    } else {
      others.add(ownFolder(request, items, i), date);
    }
  }
  if (conflict.files.empty()) return std::nullopt;
  // When every file has an unset clock there is no batch, and the conflict is still returned with
  // its batch fields left at their defaults.
  if (auto batch = others.batch()) {
    conflict.batchFolder = batch->first;
    conflict.batchDate = batch->second;
  }
  return conflict;
}

}  // namespace vessik
