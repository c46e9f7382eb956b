#pragma once
// Read-only views of a tidy scan for the screens: the folder as a plan will leave it, its paths
// carried through an apply or undo, its files by folder, and whether one folder is worth splitting.
// Pure functions of values.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/tidy/tidy_plan_records.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::Tidy {

/// The scan as it will look after plan: moved files under their new paths, files already there
/// (in place) under their own, nothing else; sorted by rel; root = the plan's target.
TidyScan afterPlan(const TidyScan& scan, const TidyPlan& plan);

/// The scan with each file's rel replaced through map (old -> new), sorted by rel; skipped,
/// folders and packages kept.
TidyScan remapped(const TidyScan& scan, const std::map<std::string, std::string>& map);

/// One folder's files: pointers into the scan they were grouped from, valid while it lives.
struct FolderGroup {
  std::string folder;
  std::vector<const TidyFile*> files;
};

/// The files grouped by their folder, folders ascending ("" first), scan order inside a group.
std::vector<FolderGroup> folderGroups(const TidyScan& scan);
/// The groups folderGroups(afterPlan(scan, plan)) gives, without building that scan: each file
/// under the folder the plan leaves it in, pointing at the scan's own record (its rel still the
/// one before the plan), scan order inside a group.
std::vector<FolderGroup> folderGroupsAfterPlan(const TidyScan& scan, const TidyPlan& plan);

struct FolderDays {
  int files = 0;
  int days = 0;
  bool worthSplitting = false;

  bool operator==(const FolderDays&) const = default;
};

/// The files directly in folder, their distinct capture days in timeZone (an Olson id; empty for
/// the local zone), and whether the folder is worth splitting (more than 299 files, or at least
/// 60 files over at least 3 days).
FolderDays days(const TidyScan& scan, std::string_view folder, std::string_view timeZone);
/// The same for the files of one folder, as folderGroups gives them.
FolderDays days(const std::vector<const TidyFile*>& files, std::string_view timeZone);

/// "yyyy-MM-dd" of date in timeZone.
std::string dayKey(Date date, std::string_view timeZone);
/// The local day holding date in timeZone (as dayKey reads it), counted from 1970-01-01: two
/// dates share a day number exactly when they share a day key. Much cheaper than dayKey.
std::int64_t dayNumber(Date date, std::string_view timeZone);

}  // namespace vessik::Tidy
