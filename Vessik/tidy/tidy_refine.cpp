/*
 * Works out where a refine starts and what it asks of the engine. The scan's folder groups give
 * the folders worth splitting, and from those comes the suggested one. Stored collections are
 * joined into one list, narrowed to the chosen folder's files and handed to refineBy, whose result
 * goes to the engine together with refineOptions. The functions work on their arguments and share
 * no state.
 */
#include "Vessik/tidy/tidy_refine.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/core/text.hpp"
#include "engine/tidy/scan_views.hpp"

namespace vessik::app {
namespace {

/// The path without "." or ".." steps and without a trailing "/".
std::string cleanPath(const std::filesystem::path& path) {
  std::string clean = path.lexically_normal().generic_string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

}  // namespace

std::vector<SplittableFolder> splittableFolders(const TidyScan& scan, std::string_view timeZone) {
  return splittableFolders(Tidy::folderGroups(scan), timeZone);
}

std::vector<SplittableFolder> splittableFolders(const std::vector<Tidy::FolderGroup>& groups,
                                                std::string_view timeZone) {
  std::vector<SplittableFolder> worth;
  for (const auto& [folder, files] : groups) {
    const Tidy::FolderDays days = Tidy::days(files, timeZone);
    if (days.worthSplitting) worth.push_back({folder, days.files, days.days});
  }
  // A stable sort keeps folders with equal counts in the order the groups came in.
  std::stable_sort(
      worth.begin(), worth.end(),
      [](const SplittableFolder& a, const SplittableFolder& b) { return a.files > b.files; });
  return worth;
}

std::optional<std::string> suggestedRefineFolder(const TidyScan& scan,
                                                 const std::vector<SplittableFolder>& worth) {
  if (!worth.empty()) return worth.front().folder;
  // The folder with the most files; of equal counts the first in plain order.
  std::unordered_map<std::string_view, std::size_t> counts;
  for (const TidyFile& file : scan.files) ++counts[file.folder()];
  std::optional<std::string_view> best;
  std::size_t most = 0;
  for (const auto& [folder, count] : counts) {
    // The map is walked in no particular order, so ties need a rule to give the same answer each
    // time: with five files each in "A" and "B", "A" wins whichever is met first.
    if (!best || count > most || (count == most && plainLess(folder, *best))) {
      best = folder;
      most = count;
    }
  }
  if (!best) return std::nullopt;
  // best is a view that owns no text, so the name is copied for the caller.
  return std::string(*best);
}

std::vector<FootageCollection> refineCollections(const TidyScan& scan, std::string_view folder,
                                                 const std::vector<FootageCollection>& all) {
  std::vector<const TidyFile*> inFolder;
  for (const TidyFile& file : scan.files)
    if (file.folder() == folder) inFolder.push_back(&file);
  return refineCollections(inFolder, all);
}

// A collection is kept whole as soon as one of its paths is among the files; its paths outside the
// folder are not removed.
std::vector<FootageCollection> refineCollections(const std::vector<const TidyFile*>& files,
                                                 const std::vector<FootageCollection>& all) {
  if (all.empty()) return {};
  // Views into the files' own rel strings, so the files must stay alive during the call. Paths
  // have to match rel exactly.
  std::set<std::string_view> inFolder;
  for (const TidyFile* file : files) inFolder.insert(file->rel);
  std::vector<FootageCollection> concerned;
  for (const FootageCollection& collection : all) {
    if (std::any_of(collection.paths.begin(), collection.paths.end(),
                    [&](const std::string& path) { return inFolder.contains(path); }))
      concerned.push_back(collection);
  }
  return concerned;
}

std::vector<FootageCollection> joinedCollections(
    const std::map<std::string, ShootCollections>& stored) {
  std::vector<FootageCollection> all;
  // A std::map is walked by ascending key, which gives the joined list a fixed order.
  for (const auto& [key, record] : stored)
    all.insert(all.end(), record.collections.begin(), record.collections.end());
  return all;
}

RefineBy refineBy(TidySplit split, std::vector<FootageCollection> collections) {
  RefineBy by;
  switch (split) {
    case TidySplit::day:
      by.kind = RefineBy::Kind::day;
      break;
    case TidySplit::dayPlace:
      by.kind = RefineBy::Kind::dayAndPlace;
      break;
    case TidySplit::camera:
      by.kind = RefineBy::Kind::camera;
      break;
    case TidySplit::place:
      by.kind = RefineBy::Kind::place;
      break;
    case TidySplit::type:
      by.kind = RefineBy::Kind::type;
      break;
    case TidySplit::collections:
      by.kind = RefineBy::Kind::collections;
      by.collections = std::move(collections);
      break;
  }
  return by;
}

TidyOptions refineOptions(std::string timeZone, std::map<std::string, std::string> placeNames) {
  TidyOptions options;
  options.pattern = "{yyyy}/{yyyy}-{mm}-{month}";
  options.keepNames = false;
  options.undated = TidyOptions::Undated::folder;
  options.mode = TidyMode::inPlace;
  options.timeZone = std::move(timeZone);
  // Pins the month names to English whatever the user's locale, so folder names do not vary with
  // it.
  options.monthLocale = "en_US_POSIX";
  options.placeNames = std::move(placeNames);
  return options;
}

// Checks whether the plan still describes what is on disk. The tidy must be at hand back, not
// undone, aimed at this root and free of failed files; otherwise the folder has to be scanned.
bool canReuseTidy(const TidyState& state, const std::filesystem::path& root) {
  if (!state.scan || !state.plan || state.stage != TidyStage::handBack || state.undoneCount)
    return false;
  // Both sides are cleaned first, so "/a/Trip/" and "/a/Trip" count as the same folder.
  if (cleanPath(state.plan->target) != cleanPath(root)) return false;
  // Files already in the target rule out reuse for a plan that is not in place; in place they do
  // not.
  if (state.plan->mode != TidyMode::inPlace && !state.plan->alreadyThere.empty()) return false;
  // A file that failed is not where the plan meant it to be.
  return state.summary && state.summary->failed.empty();
}

std::string refiningStateName(const TidyRefining& refining) {
  if (!refining.scan) return "reading";
  // done is tested before working: work under way with a result present is an undo, and without
  // one an apply.
  if (refining.done) return refining.working ? "undoing" : "applied";
  return refining.working ? "applying" : "choosing";
}

}  // namespace vessik::app
