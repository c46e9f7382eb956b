/*
 * Builds the refine sheet's texts, choices, figures and button states from a folder group or the
 * current TidyRefining. refineFigures does the counting, and the two cards, the stay line and the
 * buttons all read its result, so they agree on the numbers. The split table supplies both the
 * titles of the choices and the phrases of the headline. Nothing is kept between calls; the
 * sheet's state name is worked out afresh from what the refining holds.
 */
#include "Vessik/tidy/refine_sheet_words.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "engine/core/locale_text.hpp"
#include "engine/tidy/scan_views.hpp"

namespace vessik::app {
namespace {

std::string grouped(std::int64_t value) { return groupedInteger(value); }

std::string fileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Counts the non-empty components, so doubled or trailing slashes add nothing: "a//b/" gives 2 and
// an empty path gives 0.
int depthOf(const std::string& path) {
  int depth = 0;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) ++depth;
    start = end + 1;
  }
  return depth;
}

struct SplitWords {
  TidySplit split;
  const char* title;
  const char* phrase;
};

// The order here is the order in which refineChoices offers the splits.
constexpr std::array<SplitWords, 6> splitWords = {{
    {TidySplit::day, "Day", "one for each day"},
    {TidySplit::dayPlace, "Day and place", "one for each day, named for the place"},
    {TidySplit::camera, "Camera", "one for each camera"},
    {TidySplit::place, "Place", "one for each place"},
    {TidySplit::type, "Photos and videos", "photos and videos"},
    {TidySplit::collections, "Sort's collections", "one for each of your collections"},
}};

const SplitWords& wordsOf(TidySplit split) {
  // The search result is used without a check for the end, so every TidySplit value passed in must
  // have an entry in splitWords.
  return *std::find_if(splitWords.begin(), splitWords.end(),
                       [split](const SplitWords& w) { return w.split == split; });
}

}  // namespace

RefineFolderRow refineFolderRow(const Tidy::FolderGroup& group, std::string_view timeZone) {
  const Tidy::FolderDays days = Tidy::days(group.files, timeZone);
  RefineFolderRow row;
  row.folder = group.folder;
  row.name = group.folder.empty() ? "(top)" : fileNameOf(group.folder);
  if (days.worthSplitting) row.hint = "Could split: " + grouped(days.days) + " days";
  row.files = days.files;
  // Fourteen units for each level below the first: "2024/05/Trip" has depth 3 and gets 28. The max
  // keeps the top folder, at depth 0, from going negative, so it lines up with first-level
  // folders.
  row.indent = std::max(depthOf(group.folder) - 1, 0) * 14;
  return row;
}

std::vector<RefineFolderRow> refineFolderRows(const TidyScan& scan, std::string_view timeZone) {
  std::vector<RefineFolderRow> rows;
  for (const Tidy::FolderGroup& group : Tidy::folderGroups(scan))
    rows.push_back(refineFolderRow(group, timeZone));
  return rows;
}

std::vector<RefineChoice> refineChoices(bool hasCollections) {
  std::vector<RefineChoice> choices;
  for (const SplitWords& words : splitWords) {
    RefineChoice choice{words.split, words.title, std::nullopt, true};
    // Collections are the only split that can be unavailable. The choice is still listed then,
    // with a subtitle that says what to do first.
    if (words.split == TidySplit::collections) {
      choice.available = hasCollections;
      choice.subtitle =
          hasCollections ? "Only the ones you kept in Sort" : "Sort this folder first";
    }
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::string refineHeadline(const std::string& folder, TidySplit split, int landings) {
  const SplitWords& words = wordsOf(split);
  const std::string name = fileNameOf(folder);
  if (landings == 0) {
    std::string word = words.title;
    // Lower-cases the title for the middle of a sentence, as in "split by day and place". Taking
    // unsigned char matters because tolower is undefined for negative values.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "Nothing in " + name + " to split by " + word + ".";
  }
  return "Split " + name + " into " + grouped(landings) +
         (landings == 1 ? " folder, " : " folders, ") + words.phrase + ".";
}

RefineFigures refineFigures(const TidyRefining& refining) {
  int inFolder = 0;
  if (refining.scan && refining.folder) {
    // Counts only files lying directly in the folder, not those in its subfolders. This walks the
    // whole scan; a caller that already has the count can use the other overload and avoid the
    // walk.
    inFolder = static_cast<int>(
        std::count_if(refining.scan->files.begin(), refining.scan->files.end(),
                      [&](const TidyFile& file) { return file.folder() == *refining.folder; }));
  }
  return refineFigures(refining, inFolder);
}

RefineFigures refineFigures(const TidyRefining& refining, int filesInFolder) {
  RefineFigures figures;
  if (refining.plan) {
    figures.moves = static_cast<int>(refining.plan->moves.size());
    figures.folders = static_cast<int>(refining.plan->landings(0).size());
  }
  // Once the split is done the stored count is used and filesInFolder is ignored. With neither a
  // finished split nor both a scan and a folder, before stays at its default.
  if (refining.done) {
    figures.before = refining.before;
  } else if (refining.scan && refining.folder) {
    figures.before = filesInFolder;
  }
  const int skipped = refining.plan ? static_cast<int>(refining.plan->skipped.size()) : 0;
  // What neither moves nor is skipped stays: 40 files before, 30 moves and 4 skipped leave 6.
  // Skipped files are therefore not part of the stay texts.
  figures.stay = figures.before - figures.moves - skipped;
  return figures;
}

std::vector<std::string> refineNowCard(const RefineFigures& figures) {
  return {"Now", "1 folder", grouped(figures.before) + " files"};
}

std::vector<std::string> refineAfterCard(const RefineFigures& figures) {
  std::string detail = grouped(figures.moves) + " files";
  // Testing for at least 1 leaves the phrase out for zero and for a negative remainder alike;
  // stayLine uses the same limit.
  if (figures.stay >= 1) detail += ", " + grouped(figures.stay) + " stay at the top";
  return {"After", grouped(figures.folders) + " folders", detail};
}

std::optional<std::string> stayLine(const RefineFigures& figures) {
  if (figures.stay < 1) return std::nullopt;
  return grouped(figures.stay) + " files with nothing to split them by stay here";
}

std::optional<std::string> collectionsNote(const std::vector<FootageCollection>& collections,
                                           const std::string& folder) {
  // With fewer than two collections there is no note at all, not even the line about rewritten
  // paths.
  if (collections.size() < 2) return std::nullopt;
  static const std::string rewritten =
      "Your collections are rewritten to the new paths, so Sort still finds every file.";
  std::set<std::string, std::less<>> seen;
  int dup = 0;
  for (const FootageCollection& collection : collections)
    for (const std::string& path : collection.paths) {
      if (parentOf(path) != folder) continue;
      // insert reports false for a path already seen, so a file listed in two collections adds 1
      // to dup. Files outside this folder were passed over above and don't count.
      if (!seen.insert(path).second) ++dup;
    }
  if (dup == 0) return rewritten;
  return grouped(dup) + " files are in more than one collection. They go in the first one, " +
         collections.front().name + ". " + rewritten;
}

// Convenience form that counts the folder's files itself; pass figures to the other overload when
// they are already at hand, so the scan isn't walked again.
RefineButtons refineButtons(const TidyRefining& refining) {
  return refineButtons(refining, refineFigures(refining));
}

RefineButtons refineButtons(const TidyRefining& refining, const RefineFigures& figures) {
  RefineButtons buttons;
  buttons.applied = refining.done.has_value();
  buttons.splitTitle = figures.moves == 0 ? "Nothing to split"
                                          : "Split " + grouped(figures.moves) + " files into " +
                                                grouped(figures.folders) + " folders";
  // While work is running both buttons are off, so neither a split nor an undo can be started from
  // them on top of it.
  buttons.splitEnabled = figures.moves != 0 && !refining.working;
  buttons.undoEnabled = !refining.working;
  return buttons;
}

// The order of the tests decides. A finished split comes first, so working then means an undo;
// without one, working together with a scan means the split is being applied. A missing scan reads
// as "reading" even while working, and "choosing" needs both a folder and a plan, otherwise the
// sheet is still "picking".
std::string refineSheetState(const TidyRefining& refining) {
  if (refining.done) return refining.working ? "undoing" : "applied";
  if (refining.working && refining.scan) return "applying";
  if (!refining.scan) return "reading";
  return refining.folder && refining.plan ? "choosing" : "picking";
}

std::string refineDoneLine(int placed, int landings) {
  return "Split. " + grouped(placed) + " files moved into " + grouped(landings) + " folders.";
}

std::string refineInsideLine(const std::string& rootName) {
  return "Moves happen inside " + rootName + " only, with a log so you can undo.";
}

}  // namespace vessik::app
