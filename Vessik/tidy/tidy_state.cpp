/*
 * Answers questions about a TidyState and derives from it the engine's options, the folder pattern
 * and the sentences shown to the user. The queries build on each other: a busy state rules out
 * undo, and an open question about undated files holds back the carry and changes the plan stage's
 * line. After a carry, recentOf makes an entry from the plan and summary, withRecent puts it on
 * top of the list, and markedUndone can flag it later. These return new values and leave their
 * arguments alone, so the caller has to store the result.
 */
#include "Vessik/tidy/tidy_state.hpp"

#include <algorithm>
#include <array>

#include "Vessik/runwords/text_helpers.hpp"
#include "engine/backup/camera/camera_preset.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {
namespace {

// Each array is indexed by its enum's integer value: TidyStage::plan is 2 and gives "plan". A new
// enumerator needs its name at the same position here, and for stages and layouts also in the json
// name tables of the header.
constexpr std::array<const char*, 5> stageNames = {"idle", "checkIn", "plan", "carry", "handBack"};
constexpr std::array<const char*, 5> layoutNames = {"month", "day", "dayPlace", "camera", "place"};
constexpr std::array<const char*, 6> splitNames = {"day",   "dayPlace", "camera",
                                                   "place", "type",     "collections"};

// The match is exact and case-sensitive, and the index found is cast back to the enum: "carry" at
// index 3 becomes TidyStage::carry. Unknown text gives nullopt.
template <class E, std::size_t N>
std::optional<E> fromName(const std::array<const char*, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<E>(i);
  return std::nullopt;
}

std::string files(std::int64_t count) {
  return count == 1 ? std::string("1 file") : groupedNumber(count) + " files";
}

}  // namespace

// The value must be a declared enumerator, as it is used as an array index without a check.
const char* toString(TidyStage stage) { return stageNames[static_cast<std::size_t>(stage)]; }
const char* toString(TidyLayout layout) { return layoutNames[static_cast<std::size_t>(layout)]; }
const char* toString(TidySplit split) { return splitNames[static_cast<std::size_t>(split)]; }
std::optional<TidyStage> tidyStageFromString(std::string_view text) {
  return fromName<TidyStage>(stageNames, text);
}
std::optional<TidyLayout> tidyLayoutFromString(std::string_view text) {
  return fromName<TidyLayout>(layoutNames, text);
}
std::optional<TidySplit> tidySplitFromString(std::string_view text) {
  return fromName<TidySplit>(splitNames, text);
}

// A paused carry is still in the carry stage and so still busy. Planning is not counted here;
// canCarry tests it on its own.
bool isBusy(const TidyState& state) {
  return state.stage == TidyStage::checkIn || state.stage == TidyStage::carry || state.undoing ||
         state.refineJobs > 0 || (state.refining && state.refining->working);
}

// One file without a date is enough to ask, and any answer settles it for the whole scan.
bool needsUndatedAnswer(const TidyState& state) {
  if (!state.scan || state.undated) return false;
  return std::any_of(state.scan->files.begin(), state.scan->files.end(),
                     [](const TidyFile& file) { return !file.date; });
}

bool canReorganizeInPlace(const TidyState& state, bool writable, bool cameraCard) {
  return state.source && writable && !cameraCard;
}

// A refine still applied inside the folder has to be undone before the tidy itself. Because isBusy
// covers a running undo, a second one isn't offered meanwhile.
bool canUndo(const TidyState& state) {
  return state.summary && state.summary->mode == TidyMode::inPlace && state.summary->runId &&
         !state.undoneCount && state.refinesOpen == 0 && !isBusy(state);
}

bool canCarry(const TidyState& state) {
  return state.plan && !state.planning && !needsUndatedAnswer(state);
}

// Slashes separate folder levels. The day layout with month numbers gives
// "{yyyy}/{yyyy}-{mm}/{yyyy}-{mm}-{dd}"; without them the middle level ends in "-{month}". The
// place layout has no month level, so monthNumbers doesn't affect it.
std::string layoutTemplate(bool monthNumbers, TidyLayout layout) {
  const std::string month = monthNumbers ? "{yyyy}-{mm}" : "{yyyy}-{mm}-{month}";
  switch (layout) {
    case TidyLayout::month:
      return "{yyyy}/" + month;
    case TidyLayout::day:
      return "{yyyy}/" + month + "/{yyyy}-{mm}-{dd}";
    case TidyLayout::dayPlace:
      return "{yyyy}/" + month + "/{yyyy}-{mm}-{dd} {place}";
    case TidyLayout::camera:
      return "{camera}/{yyyy}/" + month;
    case TidyLayout::place:
      return "{yyyy}/{place}";
  }
  // The switch returns for every declared layout, so only a value outside the enum gets here.
  return "{yyyy}/" + month;
}

TidyOptions options(const TidyState& state, std::string timeZone,
                    std::map<std::string, std::string> placeNames) {
  TidyOptions result;
  result.pattern = layoutTemplate(state.monthNumbers, state.layout);
  result.prefixes = state.prefixes;
  result.keepNames = state.keepNames;
  // A plan can be made while the question is still open, with Undated::folder standing in for the
  // answer; canCarry refuses until the user has chosen.
  result.undated = state.undated.value_or(TidyOptions::Undated::folder);
  result.mode = state.mode;
  result.timeZone = std::move(timeZone);
  // A fixed locale keeps month names in folder names from varying with the system's language.
  result.monthLocale = "en_US_POSIX";
  result.placeNames = std::move(placeNames);
  return result;
}

std::string prefixFor(const std::optional<std::string>& presetID,
                      const std::map<std::string, std::string>& savedPrefixes) {
  if (!presetID) return {};
  // A saved prefix wins even when it is empty, so it doesn't fall back to the preset's own.
  if (auto saved = savedPrefixes.find(*presetID); saved != savedPrefixes.end())
    return saved->second;
  if (const CameraPreset* preset = CameraPreset::withId(*presetID)) return preset->prefix;
  return {};
}

std::string cleanPrefix(std::string_view text) {
  std::string cleaned;
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be dropped below as if
    // they were control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/')
      cleaned += '-';
    else if (byte >= 0x20 && byte != 0x7f)
      cleaned += c;
  }
  std::string result;
  int kept = 0;
  // Cutting comes after the removals, so dropped characters don't use up the six, and goes by
  // cluster so that a letter keeps its combining accent. "A/B", a tab and "cam01" are cleaned to
  // "A-Bcam01" and cut to "A-Bcam". The clusters are views into cleaned, which has to outlive this
  // loop.
  for (std::string_view character : graphemeClusters(cleaned)) {
    if (kept++ == 6) break;
    result += character;
  }
  return result;
}

std::string stageLine(const TidyState& state) {
  const bool inPlace = state.mode == TidyMode::inPlace;
  switch (state.stage) {
    case TidyStage::idle:
      return {};
    case TidyStage::checkIn:
      return "Just looking. Nothing changes in " + state.sourceName + ".";
    case TidyStage::plan:
      // The open question takes precedence over the line for the mode. It also implies that a scan
      // is present, so the count below may read it.
      if (needsUndatedAnswer(state)) {
        const auto undated = std::count_if(state.scan->files.begin(), state.scan->files.end(),
                                           [](const TidyFile& file) { return !file.date; });
        return groupedNumber(undated) + " files don't say when they were shot.";
      }
      return inPlace ? "Moves only. I keep a log so you can undo."
                     : "Your originals stay where they are.";
    case TidyStage::carry:
      if (state.paused) return "Paused. Nothing is half done.";
      return inPlace ? "Moving and logging each one." : "Copying and checking each one.";
    case TidyStage::handBack:
      // The undo is tested first, so failures still held in the summary no longer show once the
      // tidy is undone.
      if (state.undoneCount) return "Everything is back where it was.";
      if (state.summary && !state.summary->failed.empty()) return "A few files need a look.";
      return "Every file is accounted for.";
  }
  return {};
}

std::string planSentence(const TidyState& state) {
  if (!state.plan) return {};
  // words.at below throws for a layout without an entry, so a new TidyLayout needs its phrase
  // here.
  static const std::map<TidyLayout, std::string> words = {
      {TidyLayout::month, "by month"},
      {TidyLayout::day, "by day"},
      {TidyLayout::dayPlace, "by day, named for the place"},
      {TidyLayout::camera, "by camera"},
      {TidyLayout::place, "by place"}};
  const std::string count = files(static_cast<std::int64_t>(state.plan->moves.size()));
  const std::string& layout = words.at(state.layout);
  // The mode is read from the plan and not from the state, so the sentence tells what this plan
  // does even if the user's choice has changed since.
  if (state.plan->mode == TidyMode::inPlace)
    return count + " in " + state.sourceName + " move into folders " + layout + ".";
  return count + " from " + state.sourceName + " get copied into a new tidy folder, filed " +
         layout + ".";
}

TidyRecent recentOf(const TidyPlan& plan, const TidySummary& summary, Date now) {
  TidyRecent recent;
  recent.source = plan.source.string();
  recent.target = plan.target.string();
  recent.inPlace = plan.mode == TidyMode::inPlace;
  // Files that already lay in their place count as tidied: 120 placed and 5 already there give
  // 125.
  recent.files = summary.placed + summary.alreadyThere;
  recent.folders = plan.foldersAfter;
  recent.date = now;
  return recent;
}

std::vector<TidyRecent> withRecent(const std::vector<TidyRecent>& recents, TidyRecent recent) {
  std::vector<TidyRecent> list;
  list.reserve(recents.size() + 1);
  list.push_back(std::move(recent));
  // recent has been moved from by now, so the comparison reads the entry stored at the front.
  // Tidying the same target again thus leaves only the newest entry for it.
  for (const TidyRecent& earlier : recents)
    if (earlier.target != list.front().target) list.push_back(earlier);
  return list;
}

std::optional<std::vector<TidyRecent>> markedUndone(const std::vector<TidyRecent>& recents,
                                                    const std::filesystem::path& folder) {
  std::vector<TidyRecent> list = recents;
  for (TidyRecent& recent : list) {
    // Targets are compared as text, so folder must be spelled as recentOf stored it: "/a/b/"
    // doesn't match "/a/b". Only the first match is marked.
    if (recent.target == folder.string()) {
      recent.undone = true;
      return list;
    }
  }
  return std::nullopt;
}

TidyNotice tidiedNotice(const std::string& sourceName, const TidyRecent& recent) {
  return {"Tidied " + sourceName, groupedNumber(recent.files) + " files are in " +
                                      groupedNumber(recent.folders) + " folders."};
}

}  // namespace vessik::app
