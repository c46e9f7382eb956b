/*
 * Turns sorts, picks and kinds into the library window's finished text, and chooses the page to
 * show. Collection names are split by nameParts into a name and optional dates, and parts that may
 * be missing are gathered in a list before joining, so no stray dot appears. Whether a folder is
 * on this computer is decided in one place, which keeps a row's symbol and its away message in
 * agreement.
 */
#include "Vessik/sortwords/library_words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "Vessik/runwords/text_helpers.hpp"
#include "Vessik/sortwords/shoot_view.hpp"

namespace vessik::app {

namespace {

// The label must be the only one: a sort with this label and a drive's counts as external, and so
// does one with no labels.
bool onThisComputer(const SortedShootRef& ref) {
  return ref.labels == std::vector<std::string>{thisComputerLabel};
}

std::string joinedDots(const std::vector<std::string>& parts) {
  std::string line;
  // An empty line means nothing has been written yet, so the dot goes only between parts: "Mar 4"
  // and "Lisbon" give "Mar 4 · Lisbon".
  for (const std::string& part : parts) line += (line.empty() ? "" : " · ") + part;
  return line;
}

std::string names(const std::vector<RecentSort>& sorts) {
  std::vector<std::string> out;
  for (const RecentSort& sort : sorts) out.push_back(sort.ref.displayName());
  return listPhrase(out);
}

/// Every label of the sorts, each once, in plain string order.
std::vector<std::string> drives(const std::vector<RecentSort>& sorts) {
  // The set both drops repeats and sorts, so two folders on one drive name it once.
  std::set<std::string> labels;
  for (const RecentSort& sort : sorts)
    labels.insert(sort.ref.labels.begin(), sort.ref.labels.end());
  return {labels.begin(), labels.end()};
}

}  // namespace

SidebarRowWords sortRow(const RecentSort& sort, bool reachable,
                        const std::optional<std::string>& place) {
  SidebarRowWords row;
  row.symbol = onThisComputer(sort.ref) ? "folder" : "externaldrive";
  row.name = sort.ref.displayName();
  row.detail = reachable ? std::to_string(sort.collections) : "not plugged in";
  row.away = !reachable;
  // With no place the whole test is false, so no folder's row is current while all is shown.
  row.current = place && *place == sort.id();
  return row;
}

SidebarRowWords tripRow(const LibraryPick& trip) {
  return {"mappin.and.ellipse", nameParts(trip.collection).first, std::nullopt, false, false};
}

LibraryPage libraryPage(const std::optional<std::string>& place, bool anySorts,
                        const std::optional<RecentSort>& sort, bool reachable) {
  // A place naming a sort that is gone shows the overview, as all does.
  if (place && sort) return reachable ? LibraryPage::folder : LibraryPage::away;
  // reachable plays no part here; without a sort to show, only whether anything was ever sorted
  // matters.
  return anySorts ? LibraryPage::overview : LibraryPage::empty;
}

MessageWords awayMessage(const RecentSort& sort) {
  const std::string date = localDate(sort.date, "MMMd");
  const std::string count = countNoun(sort.collections, "collection");
  const std::string name = sort.ref.displayName();
  // A folder on the computer's own disk can't be unplugged, so being out of reach is put down to a
  // move or rename.
  if (onThisComputer(sort.ref))
    return {"folder.badge.questionmark", name + " isn't where it was",
            "It was sorted " + date + " into " + count +
                ". If you moved or renamed it, sort it again where it is now."};
  return {"externaldrive", "Plug in " + listPhrase(sort.ref.labels) + " to see this sort",
          name + " was sorted " + date + " into " + count +
              ". They're kept, so nothing is lost while it's unplugged."};
}

MessageWords emptyMessage() {
  return {"folder", "Nothing sorted yet",
          "Pick a folder, even the Desktop or Downloads. I'll group what's in it into collections "
          "you can drag into your editor. Nothing moves."};
}

std::string coverMeta(const RecentSort& sort) {
  return joinedDots({countNoun(sort.collections, "collection"), countNoun(sort.items, "item"),
                     localDate(sort.date, "MMMd")});
}

std::string tripMeta(const LibraryPick& trip) {
  const auto dates = nameParts(trip.collection).second;
  std::vector<std::string> parts;
  // Without dates the line is the folder's name alone.
  if (dates) parts.push_back(*dates);
  parts.push_back(trip.sort.ref.displayName());
  return joinedDots(parts);
}

std::string kindFoldersLine(const LibraryKind& kind) {
  const std::vector<std::string> folders = kind.folders();
  // This counts distinct display names, not picks: three collections from one folder still show
  // that folder's name.
  if (folders.size() == 1) return folders.front();
  return std::to_string(folders.size()) + " folders";
}

std::string hitDetail(const LibraryPick& hit) {
  const auto dates = nameParts(hit.collection).second;
  std::vector<std::string> parts;
  if (dates) parts.push_back(*dates);
  parts.push_back(countNoun(static_cast<std::int64_t>(hit.collection.paths.size()), "item"));
  parts.push_back(hit.sort.ref.displayName());
  return joinedDots(parts);
}

KindAction kindAction(const LibraryKind& kind) {
  // The test is on picks, not folders, so two collections in one folder still search the library.
  // The single pick opens by its sort's key, with the dates left out of the query.
  if (kind.picks.size() == 1) {
    const LibraryPick& pick = kind.picks.front();
    return {pick.sort.id(), nameParts(pick.collection).first};
  }
  return {std::nullopt, kind.name};
}

std::string closingNote(const std::vector<RecentSort>& away) {
  if (away.empty()) return {};
  // The two verbs agree with different counts: two away folders on one drive give "aren't" for the
  // folders and "is" for the drive.
  const std::vector<std::string> labels = drives(away);
  return names(away) + " " + (away.size() == 1 ? "isn't" : "aren't") +
         " in the shelves above until " + listPhrase(labels) + " " +
         (labels.size() == 1 ? "is" : "are") + " plugged in.";
}

std::string searchSummary(const std::string& trimmed, const std::vector<LibraryPick>& hits,
                          const std::vector<RecentSort>& away) {
  // The text is quoted as given; trimming is left to the caller.
  const std::string quoted = "\u201C" + trimmed + "\u201D";
  std::string line;
  if (hits.empty()) {
    line = "No collection matches " + quoted + ".";
  } else {
    // Folders are counted by the sort's key, so two with the same display name count as two,
    // unlike in kindFoldersLine. Three hits in one folder read "3 collections match" and "in 1
    // folder".
    std::set<std::string> folders;
    for (const LibraryPick& hit : hits) folders.insert(hit.sort.id());
    const std::string in =
        folders.size() == 1 ? "1 folder" : std::to_string(folders.size()) + " folders";
    line = (hits.size() == 1 ? std::string("1 collection matches")
                             : std::to_string(hits.size()) + " collections match") +
           " " + quoted + " in " + in + ".";
  }
  // Whatever the number of drives, this sentence says "is".
  if (!away.empty())
    line += fmt::format(" {} can't be searched until {} is plugged in.", names(away),
                        listPhrase(drives(away)));
  return line;
}

}  // namespace vessik::app
