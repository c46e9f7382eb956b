/*
 * Turns the engine's plan, scan, summary and progress values into the sentences and small records
 * shown before and during a tidy. Apart from the current locale, each function works from its
 * arguments alone, so calls may come in any order and nothing is kept between them. Counts go
 * through groupedInteger and sizes through fileByteCount, which keeps the number style alike
 * across the texts. A missing scan, plan or progress shortens a text or empties it instead of
 * failing. Two pairs must agree: roomShort with the room note of previewNotes, and shownLandings
 * with showAllTitle.
 */
#include "Vessik/tidy/plan_words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/move_log.hpp"
#include "engine/tidy/tidy_error.hpp"

namespace vessik::app {
namespace {

// The text after the last "/", or the whole path without one. A path that ends in "/" gives an
// empty string, which is why planFolderName strips trailing slashes first.
std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Counterpart of lastComponent: "2024/05/a.jpg" gives "2024/05", and a bare "a.jpg" gives an empty
// string, meaning no folder.
std::string withoutLastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

/// "1 folder", "12 folders".
std::string folderCount(std::int64_t count) {
  // Only exactly 1 takes the singular, so zero reads "0 folders".
  return groupedInteger(count) + (count == 1 ? " folder" : " folders");
}

/// The last component of a folder path, also when it ends in "/".
std::string planFolderName(const std::filesystem::path& path) {
  // "/media/Tidied/" becomes "/media/Tidied" and then "Tidied". The size check keeps a lone "/"
  // from being stripped to nothing before the lookup; lastComponent then returns an empty name for
  // it.
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return lastComponent(text);
}

}  // namespace

std::string undatedQuestion(int count) {
  const bool one = count == 1;
  return groupedInteger(count) + (one ? " file has" : " files have") +
         " no date taken. Where should " + (one ? "it" : "they") + " go?";
}

std::string undatedList(const TidyScan& scan) {
  const std::vector<TidyFile> undated = scan.undatedFiles();
  std::string out;
  // Both bounds matter: with two names the loop stops at the end of the list, with five it stops
  // after three and the tail below adds " and 2 more". Exactly three names get no tail.
  for (std::size_t i = 0; i < undated.size() && i < 3; ++i) {
    if (i > 0) out += ", ";
    out += std::string(undated[i].name());
  }
  if (undated.size() > 3) {
    out += " and " + groupedInteger(static_cast<std::int64_t>(undated.size() - 3)) + " more";
  }
  return out;
}

std::string reassurance(TidyMode mode) {
  return mode == TidyMode::inPlace ? "Nothing is deleted. Undo puts every file back where it was."
                                   : "Your originals stay where they are.";
}

std::string goTitle(TidyMode mode, int moves) {
  return (mode == TidyMode::inPlace ? "Move " : "Copy ") + groupedInteger(moves) + " files";
}

std::string guardLine(TidyMode mode) {
  return mode == TidyMode::inPlace ? "Nothing moves until you press this."
                                   : "Nothing is copied until you press this.";
}

std::optional<std::string> examplePath(const TidyPlan& plan) {
  for (const TidyMove& move : plan.moves) {
    // Undated moves are passed over, so a plan made up only of them ends in nullopt, the same as a
    // plan without moves.
    if (move.kind == TidyMove::Kind::undated) continue;
    std::string out;
    // Works character by character, so "2024/05/a.jpg" comes out as "2024 / 05 / a.jpg". The
    // result is for display and no longer works as a path.
    for (char c : move.to) {
      if (c == '/')
        out += " / ";
      else
        out += c;
    }
    return out;
  }
  return std::nullopt;
}

std::string targetLocation(const std::optional<std::filesystem::path>& target,
                           const std::optional<std::string>& volumeName) {
  if (!target) return {};
  const std::string name = planFolderName(*target);
  // A volume without a label is named by its mount point: the root's "/" is no name.
  if (!volumeName || volumeName->empty() || volumeName->find('/') != std::string::npos) return name;
  return *volumeName + " / " + name;
}

std::string roomLine(std::int64_t bytesToMove, std::int64_t freeBytes) {
  return "A new folder. " + fileByteCount(bytesToMove) + " to copy, " + fileByteCount(freeBytes) +
         " free.";
}

// The switch has no default, which lets a compiler with switch warnings point out a layout that
// lacks a title. The empty return after it covers a value outside the enumerators.
std::string layoutTitle(TidyLayout layout) {
  switch (layout) {
    case TidyLayout::month:
      return "By month";
    case TidyLayout::day:
      return "By day";
    case TidyLayout::dayPlace:
      return "By day and place";
    case TidyLayout::camera:
      return "By camera";
    case TidyLayout::place:
      return "By place";
  }
  return {};
}

std::vector<std::string> optionSummary(int moves, TidyMode mode, TidyLayout layout,
                                       bool keepNames) {
  return {groupedInteger(moves) + " files",
          mode == TidyMode::inPlace ? "Reorganize in place" : "Copy to a new folder",
          layoutTitle(layout), keepNames ? "Original names" : "Camera prefixes"};
}

PreviewFact nowFact(const TidyPlan& plan, const TidyScan* scan) {
  // Without a scan the loose files are unknown, so the detail stays empty rather than claiming
  // zero.
  return {"Now", folderCount(plan.foldersBefore),
          scan ? groupedInteger(scan->looseFiles()) + " files loose at the top" : std::string()};
}

PreviewFact afterFact(const TidyPlan& plan, TidyLayout layout) {
  // Indexed by the layout's numeric value, so these texts must stand in the order of TidyLayout's
  // enumerators. A new layout needs its entry here too, or the lookup reads the wrong text or runs
  // past the end.
  static const char* const details[] = {"by month", "by day", "by day, named for the place",
                                        "by camera", "by place"};
  return {"After", folderCount(plan.foldersAfter), details[static_cast<int>(layout)]};
}

std::string previewRoot(const TidyPlan& plan, const std::string& sourceName) {
  return plan.mode == TidyMode::inPlace ? sourceName : planFolderName(plan.target);
}

std::vector<TidyLanding> shownLandings(const std::vector<TidyLanding>& landings, bool showAll) {
  // Nine is the first size that gets cut: eight landings are all shown, nine show eight.
  // showAllTitle tests the same limit, so change both together, or a shortened list could lack its
  // button.
  if (showAll || landings.size() < 9) return landings;
  return {landings.begin(), landings.begin() + 8};
}

std::string showAllTitle(std::size_t landings, bool showAll) {
  if (landings < 9) return {};
  return showAll ? "Show fewer"
                 : "Show all " + groupedInteger(static_cast<std::int64_t>(landings)) + " folders";
}

// Takes the group with the smallest destination, since the map is sorted by key, and names at most
// two of its sources. Sources A, B and C going to "2024/Trip" read "A and B become Trip".
std::string gatherExample(const std::map<std::string, std::vector<std::string>>& origins) {
  if (origins.empty()) return {};
  const auto& [destination, sources] = *origins.begin();
  std::string out = sources.empty() ? std::string() : sources[0];
  if (sources.size() > 1) out += " and " + sources[1];
  return out + " become " + lastComponent(destination);
}

bool roomShort(const TidyPlan& plan, std::optional<std::int64_t> freeBytes) {
  // Unknown free space counts as not short, and so does a plan in place. The comparison is strict:
  // free space exactly equal to the need is enough.
  return plan.mode == TidyMode::copy && freeBytes && *freeBytes < Tidy::roomNeeded(plan);
}

std::vector<PreviewNote> previewNotes(const TidyPlan& plan, std::optional<std::int64_t> freeBytes,
                                      const std::string& sourceName) {
  std::vector<PreviewNote> notes;
  // With unknown free space there is no room note at all, neither ok nor warning.
  if (plan.mode == TidyMode::copy && freeBytes) {
    // The tidy's own figure, reserve included: what this says fits, the tidy accepts.
    const std::int64_t needed = Tidy::roomNeeded(plan);
    // Asks roomShort instead of comparing again, so the note's tone can't disagree with what other
    // callers of roomShort get.
    const bool fits = !roomShort(plan, freeBytes);
    notes.push_back({fits ? "ok" : "warn", fits ? "Room on the drive" : "Not enough room",
                     fileByteCount(needed) + " needed, " + fileByteCount(*freeBytes) + " free"});
  }
  if (const auto origins = plan.folderOrigins(); !origins.empty()) {
    std::int64_t sources = 0;
    // Adds up the sources per destination, so a folder listed under two destinations counts twice.
    // Groups of 2 and 3 sources give "5 folders gather into 2".
    for (const auto& [destination, from] : origins)
      sources += static_cast<std::int64_t>(from.size());
    notes.push_back({"ok",
                     groupedInteger(sources) + " folders gather into " +
                         groupedInteger(static_cast<std::int64_t>(origins.size())),
                     gatherExample(origins)});
  }
  if (const int numbered = plan.numberedMoves(); numbered > 0) {
    notes.push_back({"info", groupedInteger(numbered) + " get a number",
                     "Same name as a different file. Nothing is overwritten"});
  }
  if (const auto duplicates = plan.duplicates(); !duplicates.empty()) {
    notes.push_back({"info",
                     groupedInteger(static_cast<std::int64_t>(duplicates.size())) +
                         " duplicates stay where they are",
                     "Same contents as a file that's filed"});
  }
  if (!plan.shortened.empty()) {
    notes.push_back(
        {"info",
         groupedInteger(static_cast<std::int64_t>(plan.shortened.size())) + " names are too long",
         "Shortened, numbers kept"});
  }
  if (!plan.alreadyThere.empty()) {
    notes.push_back(
        {"ok",
         groupedInteger(static_cast<std::int64_t>(plan.alreadyThere.size())) + " already in place",
         "Left as they are"});
  }
  // Only a tidy in place gets this note; a copy leaves the originals where they are.
  if (plan.mode == TidyMode::inPlace) {
    notes.push_back(
        {"ok", "An undo log", fmt::format("{}, at the top of {}", MoveLog::fileName, sourceName)});
  }
  return notes;
}

std::vector<std::string> handBackTally(TidyMode mode, const std::optional<TidySummary>& summary,
                                       const TidyPlan* plan) {
  std::vector<std::string> lines{mode == TidyMode::inPlace ? "Moved and logged"
                                                           : "Copied and checked"};
  if (summary) {
    // Without a plan the summary's own count serves as the total, so 38 placed files read "38 of
    // 38"; with a plan of 40 moves they read "38 of 40".
    const std::int64_t of = plan ? static_cast<std::int64_t>(plan->moves.size()) : summary->placed;
    lines.push_back(groupedInteger(summary->placed) + " of " + groupedInteger(of));
  }
  return lines;
}

CarryCount carryCount(const std::optional<TidyProgress>& carrying) {
  if (!carrying) return {};
  // Raising a total of 0 to 1 keeps done / total defined for a caller that shows a fraction.
  return {carrying->done, std::max<std::int64_t>(1, carrying->total)};
}

std::string carryOfTotal(const CarryCount& count) {
  return " of " + groupedInteger(count.total) + " files";
}

std::string carryDetail(const std::optional<TidyProgress>& carrying,
                        const std::optional<Date>& started, TidyMode mode, Date now) {
  if (!carrying) return {};
  std::vector<std::string> parts;
  // In place this part is left out, as it is for a copy whose byte total is zero.
  if (mode == TidyMode::copy && carrying->bytesTotal > 0) {
    parts.push_back(fileByteCount(carrying->bytesDone) + " of " +
                    fileByteCount(carrying->bytesTotal) + " copied, all checked");
  }
  const int done = carrying->done;
  const int total = carrying->total;
  // done > 0 also guards the division below, and done < total drops the estimate once the last
  // file is through.
  if (started && done > 0 && done < total) {
    const double elapsed = now.secondsSince1970 - started->secondsSince1970;
    // The average time per finished file times the files left: 4 of 10 done after 60 seconds gives
    // 6 * 60 / 4 = 90 seconds. File sizes play no part. The upper bound in the check below also
    // keeps the cast to a 64-bit integer in range.
    const double left = static_cast<double>(total - done) * elapsed / done;
    // A start in the future or a clock that went back gives no estimate.
    if (std::isfinite(left) && left >= 0 && left < 1e12) {
      parts.push_back("about " + durationText(static_cast<std::int64_t>(left)) + " left");
    }
  }
  std::string out;
  // The separator goes in only before a later part, so an estimate without a byte part starts the
  // line cleanly.
  for (const std::string& part : parts) out += (out.empty() ? "" : " \u00B7 ") + part;
  return out;
}

std::optional<CurrentFile> currentFile(const std::optional<TidyProgress>& carrying) {
  if (!carrying || !carrying->current || !carrying->to) return std::nullopt;
  // The name comes from the current path and the folder from the destination, so a file that gets
  // a new name on the way still shows its current one.
  return CurrentFile{lastComponent(*carrying->current), withoutLastComponent(*carrying->to)};
}

}  // namespace vessik::app
