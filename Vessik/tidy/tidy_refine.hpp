#pragma once
// Refining a tidied folder, as plain functions of the refine's values: which folders are worth
// splitting, where a refine starts, which collections concern a folder, and the engine's
// criteria and options for the split. Pure; none fails.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vessik/tidy/tidy_state.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/tidy/refine.hpp"
#include "engine/tidy/scan_views.hpp"

namespace vessik::app {

/// A folder of a scan with its files and capture days.
struct SplittableFolder {
  std::string folder;
  int files = 0;
  int days = 0;
  bool operator==(const SplittableFolder&) const = default;
};

/// The scan's folders worth splitting (days counted in timeZone; empty: the current zone), most
/// files first, equal counts in folder order.
std::vector<SplittableFolder> splittableFolders(const TidyScan& scan, std::string_view timeZone);
/// The same over a scan's folder groups, as the engine's folderGroups gives them.
std::vector<SplittableFolder> splittableFolders(const std::vector<Tidy::FolderGroup>& groups,
                                                std::string_view timeZone);
/// The first folder worth splitting, else the folder with most files (the first of equals), else
/// none. worth is splittableFolders of the same scan.
std::optional<std::string> suggestedRefineFolder(const TidyScan& scan,
                                                 const std::vector<SplittableFolder>& worth);
/// The collections, in order, holding a file that lies directly in folder.
std::vector<FootageCollection> refineCollections(const TidyScan& scan, std::string_view folder,
                                                 const std::vector<FootageCollection>& all);
/// The same over the files that lie directly in the folder.
std::vector<FootageCollection> refineCollections(const std::vector<const TidyFile*>& inFolder,
                                                 const std::vector<FootageCollection>& all);
/// Every collection of every stored record, records by ascending folder key, each record's own
/// order kept.
std::vector<FootageCollection> joinedCollections(
    const std::map<std::string, ShootCollections>& stored);
/// The engine's criterion for a split; collections only for the collections split.
RefineBy refineBy(TidySplit split, std::vector<FootageCollection> collections);
/// The options a refine plans with: months with names, no prefixes, names kept as they are not,
/// undated to a folder, in place, with the given zone and place names.
TidyOptions refineOptions(std::string timeZone, std::map<std::string, std::string> placeNames);

/// The tidy just handed back can be refined without a scan: its plan put root's files where the
/// scan after it says, in place or into a folder that held nothing, and every file got there.
bool canReuseTidy(const TidyState& state, const std::filesystem::path& root);

/// The refine's state as the screens name it: reading, choosing, applying, applied or undoing.
std::string refiningStateName(const TidyRefining& refining);

}  // namespace vessik::app
