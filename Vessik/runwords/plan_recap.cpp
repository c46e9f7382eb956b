/*
 * Puts the plan step into words before a run and tells what a run did after it, reading the run
 * state without changing it. planRecap leads: without a summary it hands over to planSentence,
 * which works through the special cases and ends with the two halves from planParts. Two tests,
 * allStillWaiting and doubtfulCard, are shared between functions so that what they say agrees. The
 * remaining functions fill single rows, and return none when their row has nothing to say.
 */
#include "Vessik/runwords/plan_recap.hpp"

#include <algorithm>
#include <filesystem>

#include "Vessik/runwords/run_facts.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// Needs a preflight and at least one destination. std::all_of is true for an empty range, so
// without the check a run with no copies would count as waiting for drives.
bool allStillWaiting(const RunState& state) {
  const auto copies = destinations(state);
  if (!state.preflight || copies.empty()) return false;
  const auto waiting = waitingCopies(state);
  return std::all_of(copies.begin(), copies.end(), [&](const Destination& d) {
    return std::find(waiting.begin(), waiting.end(), d.copy) != waiting.end();
  });
}

// Asked by both planSentence and carryButtonTitle, so the question "Copy it anyway?" comes with
// the button "Copy it anyway". With nothing to copy there is nothing to ask, and the usual
// "Nothing new" wording applies.
bool doubtfulCard(const RunState& state) {
  return state.camera && !state.camera->looksLikeCamera && state.report &&
         state.report->wouldCopy > 0;
}

std::string itemPhrase(int count) {
  return count == 1 ? "1 item" : std::to_string(count) + " items";
}

// The largest need of one copy, not the sum: 3 GB for copy 1 and 5 GB for copy 2 give 5 GB.
// Without figures for each copy, the report's total stands in.
std::int64_t bytesPerCopy(const PlanReport& report) {
  if (report.neededBytes.empty()) return report.bytes;
  std::int64_t most = report.neededBytes.begin()->second;
  for (const auto& [copy, bytes] : report.neededBytes) most = std::max(most, bytes);
  return most;
}

// Drops the folders and the last extension, so "2024/A-001.MOV" becomes "A-001" and planExample
// measures the name alone.
std::string stem(const std::string& path) {
  return std::filesystem::path(lastPathComponent(path)).stem().string();
}

}  // namespace

// None while every copy waits for its drive, for a card that doesn't look like a camera's, and
// when there is nothing to copy. planSentence has its own words for those cases.
std::optional<std::pair<std::string, std::string>> planParts(const RunView& view) {
  const RunState& state = view.state;
  if (!state.report || allStillWaiting(state)) return std::nullopt;
  if (state.camera && !state.camera->looksLikeCamera) return std::nullopt;
  const PlanReport& report = *state.report;
  if (report.media <= 0 || report.wouldCopy <= 0) return std::nullopt;
  std::string first = countText(state, report.wouldCopy) + " \u00b7 " +
                      byteText(bytesPerCopy(report)) + " to " + listPhrase(liveLabels(state));
  std::string second = "Filed " + layoutWords(state.layout);
  if (report.alreadySafe > 0)
    second += " \u00b7 " + std::to_string(report.alreadySafe) + " already safe";
  return std::make_pair(std::move(first), std::move(second));
}

// The order of the tests decides the sentence. Missing drives come before doubts about the card,
// and an empty card comes before "Nothing new", because a card without media has nothing to copy
// either and would otherwise get the wrong line.
std::string planSentence(const RunView& view) {
  const RunState& state = view.state;
  const bool phone = state.phoneName.has_value();
  if (!state.report) return phone ? "Reading your iPhone." : "Reading the card.";
  const PlanReport& report = *state.report;
  if (allStillWaiting(state)) return "Plug in " + listPhrase(allLabels(state)) + " to start.";
  if (doubtfulCard(state))
    return "This card doesn't look like it came from a camera. Copy it anyway?";
  if (report.media == 0)
    return phone ? "I don't see any photos on this iPhone yet."
                 : "I don't see any camera clips on this card. " +
                       std::to_string(report.helpersSkipped) +
                       " camera preview files stay on the card.";
  if (report.wouldCopy == 0)
    return "Nothing new. I'll check all " + countText(state, report.media) + " against " +
           listPhrase(liveLabels(state)) + (phone ? "." : " before I clear the card.");
  // The returns above have covered what makes planParts give none, save for negative counts, so
  // the empty string is only a fallback.
  auto parts = planParts(view);
  return parts ? parts->first + ". " + parts->second + "." : std::string();
}

std::string planRecap(const RunView& view) {
  const RunState& state = view.state;
  if (!state.summary) return planSentence(view);
  const RunSummary& summary = *state.summary;
  // Only copies the summary lists as verified are named, in the order of destinations. If none is,
  // the text falls back to "the copy".
  std::vector<std::string> verified;
  for (const Destination& copy : destinations(state))
    if (std::find(summary.verifiedCopies.begin(), summary.verifiedCopies.end(), copy.copy) !=
        summary.verifiedCopies.end())
      verified.push_back(copy.label);
  const std::string copies = verified.empty() ? "the copy" : listPhrase(verified);
  std::vector<std::string> folders;
  if (state.report)
    for (const auto& [folder, files] : state.report->folders)
      if (!folder.empty()) folders.push_back(folder);
  // Sorted so the sentence names the folders in the same order whatever order the report holds
  // them in.
  std::sort(folders.begin(), folders.end());
  const std::string where = folders.empty() ? "" : " in " + listPhrase(folders);

  std::vector<std::string> lines;
  // The first two lines can both appear: 10 copied and 2 already present give a "Carried" sentence
  // followed by a "were already safe" one.
  if (summary.copied >= 1)
    lines.push_back("Carried " + countText(state, summary.copied) + " to " + copies + where + ".");
  if (summary.alreadyPresent >= 1)
    lines.push_back(countText(state, summary.alreadyPresent) +
                    (summary.alreadyPresent == 1 ? " was" : " were") + " already safe.");
  // Nothing copied and nothing already present still gets a sentence, so the recap is never empty.
  if (lines.empty())
    lines.push_back("Checked " + countText(state, summary.media) + " on " + copies + ".");
  std::string recap;
  for (const std::string& line : lines) recap += (recap.empty() ? "" : " ") + line;
  return recap;
}

// The phone is asked first, so a phone run gets its own wording and never the doubtful-card title.
// With a report but nothing to copy, the button offers a check of all the media instead.
std::string carryButtonTitle(const RunView& view) {
  const RunState& state = view.state;
  if (state.phoneName) return phoneCarryButtonTitle(view);
  if (!state.report) return "Carry";
  if (doubtfulCard(state)) return "Copy it anyway";
  if (state.report->wouldCopy != 0) return "Carry " + countText(state, state.report->wouldCopy);
  return "Check " + countText(state, state.report->media);
}

// Counts "items" through itemPhrase, where the card's button uses countText.
std::string phoneCarryButtonTitle(const RunView& view) {
  const RunState& state = view.state;
  if (!state.report) return "Import";
  if (state.report->wouldCopy != 0) return "Import " + itemPhrase(state.report->wouldCopy);
  return "Check " + itemPhrase(state.report->media);
}

std::pair<std::string, std::string> namesLine(const RunView& view) {
  const RunState& state = view.state;
  const auto example = planExample(view);
  const std::string name = example ? lastPathComponent(example->becomes) : std::string();
  // A view into state.prefix, so trimming only moves its ends: "_TRIP_" is shown as "TRIP" while
  // the state keeps its underscores.
  std::string_view prefix = state.prefix;
  while (!prefix.empty() && prefix.front() == '_') prefix.remove_prefix(1);
  while (!prefix.empty() && prefix.back() == '_') prefix.remove_suffix(1);
  // The as-shot layout shows original names even when a prefix is set.
  if (state.layout != FolderLayout::asShot && !state.prefix.empty())
    return {"Prefix " + std::string(prefix), name};
  return {"Original names", name.empty() ? "as the camera named them" : name};
}

std::optional<std::string> archiveNoteLine(const RunView& view) {
  const RunState& state = view.state;
  if (!state.archive || state.copiesSaved) return std::nullopt;
  const int files = state.archive->scan.files;
  std::string count;
  // From 200000 files on, the exact count gives way to one fixed wording, so 200000 and 350000
  // read the same.
  if (files >= 200000)
    count = "more than " + groupedNumber(200000) + " files";
  else if (files == 1)
    count = "1 file";
  else
    count = groupedNumber(files) + " files";
  std::string layout;
  switch (state.archive->scan.layout) {
    case ArchiveScan::Layout::byMonth:
      layout = "in month folders";
      break;
    case ArchiveScan::Layout::byDay:
      layout = "in day folders";
      break;
    case ArchiveScan::Layout::byCamera:
      layout = "in camera folders";
      break;
    case ArchiveScan::Layout::other:
      layout = "in its own folders";
      break;
  }
  return state.archive->label + " already has " + count + " " + layout + ".";
}

std::optional<std::string> layoutMixWarning(const RunView& view) {
  const RunState& state = view.state;
  if (!state.archive || state.copiesSaved) return std::nullopt;
  const ArchiveScan::Layout found = state.archive->scan.layout;
  // Just these three pairs count as the same layout. ArchiveScan::Layout::other is in none of
  // them, so a folder with its own layout brings the warning whatever the user chose.
  const bool same =
      (found == ArchiveScan::Layout::byMonth && state.layout == FolderLayout::month) ||
      (found == ArchiveScan::Layout::byDay && state.layout == FolderLayout::day) ||
      (found == ArchiveScan::Layout::byCamera && state.layout == FolderLayout::custom);
  if (same) return std::nullopt;
  return "This will mix two layouts on " + state.archive->label + ".";
}

std::optional<PlanExample> planExample(const RunView& view) {
  const RunState& state = view.state;
  if (!state.report || state.report->examples.empty()) return std::nullopt;
  for (const PlanExample& example : state.report->examples) {
    const std::string name = stem(example.becomes);
    // A name is passed over only when it is both long and much hyphenated. A UUID, with 36
    // characters and 4 hyphens, is skipped; a 40-character name with 2 hyphens is taken.
    if (graphemeCount(name) < 32 || std::count(name.begin(), name.end(), '-') < 4) return example;
  }
  // All the names were long hyphenated ones. The list is known not to be empty here, so front() is
  // valid.
  return state.report->examples.front();
}

std::optional<std::string> undatedLine(const RunView& view) {
  const RunState& state = view.state;
  const auto conflict = dateConflictOf(state);
  if (!conflict) return std::nullopt;
  // The count also sets the grammar: 1 gives "has" and "it'd", 2 gives "have" and "they'd".
  const std::size_t n = conflict->files.size();
  std::vector<std::string> fallbacks;
  for (const std::string& folder : conflict->fallbackFolders)
    fallbacks.push_back(lastPathComponent(folder));
  return countText(state, static_cast<long long>(n)) + (n == 1 ? " has" : " have") +
         " no capture date." + " By file date " + (n == 1 ? "it'd" : "they'd") + " go to " +
         listPhrase(fallbacks) + ", apart from the rest in " +
         lastPathComponent(conflict->batchFolder) + ".";
}

}  // namespace vessik::app
