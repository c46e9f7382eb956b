/*
 * Turns the sorter's state, counts and names into the strings, button sets and width that the sort
 * sheet shows. The functions keep nothing between calls, so the sheet can ask again whenever its
 * state changes. Those for a sort under way branch on SortState's kind, and several take a
 * separate stopping flag that overrides part of that choice. For a row's name, shownTitle makes
 * the text to display and committedName compares what was typed with that same text.
 */
#include "Vessik/sortwords/sheet_words.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "Vessik/sortwords/sorted_shoot_ref.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

std::string sheetGrouped(int value) { return groupedInteger(value); }

std::string str(std::string_view text) { return std::string(text); }

}  // namespace

std::string sortFolderName(const std::filesystem::path& folder,
                           const std::optional<MountedVolume>& volume) {
  // Both paths go through pathKey so that they are compared in the same form. A volume with an
  // empty name falls through to the path's own last component.
  if (volume && pathKey(volume->url) == pathKey(folder) && !volume->name.empty())
    return volume->name;
  const std::string name = std::filesystem::path(pathKey(folder)).filename().string();
  // A root such as "/" has no last component, so the whole path stands in and the name is not
  // blank.
  return name.empty() ? folder.string() : name;
}

std::string sortSheetLead(std::string_view folder) {
  return "Vessik looks inside each photo and clip on this computer and groups them by what's in "
         "them. Nothing in " +
         (folder.empty() ? std::string("the folder") : std::string(folder)) + " moves.";
}

// The order of the tests is the rule: a finished plan wins over stopping, and stopping wins over
// the naming and looking counts. Any kind not tested, idle included, gets the last line.
std::string sortProgressTitle(const SortState& state, bool stopping, std::string_view folder) {
  using Kind = SortState::Kind;
  if (state.kind == Kind::planning) return "Here's the plan for " + str(folder);
  if (stopping) return "Stopping · grouping what Vessik looked at";
  if (state.kind == Kind::naming) {
    // With no total yet, the count is left out so that the line doesn't read "0 of 0".
    if (state.total == 0) return "Naming the trips and groups";
    return "Naming the trips and groups · " + sheetGrouped(state.done) + " of " +
           sheetGrouped(state.total);
  }
  if (state.kind == Kind::looking) {
    // Once each file has been looked at, the line names the step that follows instead of showing a
    // full count. A total of 0 with 0 done lands here too.
    if (state.done >= state.total)
      return "Checking for repeats and grouping " + sheetGrouped(state.total) + " files";
    return "Looking inside " + str(folder) + " · " + sheetGrouped(state.done) + " of " +
           sheetGrouped(state.total);
  }
  return "Finding the photos and clips in " + str(folder);
}

std::optional<double> sortTrainFraction(const SortState& state) {
  if (state.kind == SortState::Kind::naming) return 1.0;
  // The test for a total above 0 guards the division. The count is held in range at both ends: -1
  // of 10 gives 0, and 12 of 10 gives 1.
  if (state.kind == SortState::Kind::looking && state.total > 0)
    return std::min(1.0, static_cast<double>(std::max(state.done, 0)) / state.total);
  return std::nullopt;
}

std::string iCloudNote(int inCloud) {
  if (inCloud == 0) return {};
  const bool one = inCloud == 1;
  return fmt::format(" {} {} only in iCloud, so Vessik left {} alone.", sheetGrouped(inCloud),
                     one ? "is" : "are", one ? "it" : "them");
}

std::string workingNote(bool stopping, int inCloud) {
  // iCloudNote brings its own leading space and is empty for 0, so it is appended with no
  // separator.
  return (stopping ? "Then you'll see how the files Vessik looked at would be grouped."
                   : "It keeps going if you close this. You'll find it on the Front Desk.") +
         iCloudNote(inCloud);
}

std::string makeButtonLabel(int collections) {
  if (collections == 1) return "Make 1 collection";
  return "Make " + std::to_string(collections) + " collections";
}

double sortSheetWidth(const SortState& state) {
  return state.kind == SortState::Kind::planning ? 1080 : 720;
}

SortSheetButtons sortSheetButtons(const SortState& state, bool stopping,
                                  std::optional<int> planCollections, bool questionOpen) {
  SortSheetButtons buttons;
  if (state.busy()) {
    buttons.stop = stopping ? "Stopping…" : "Stop";
    buttons.stopEnabled = !stopping;
  }
  if (state.kind == SortState::Kind::planning) {
    buttons.close = "Not now";
    // The test is for a count being present, not for its value: a plan of 0 collections still gets
    // a button. An open split question withholds the button until it is settled.
    if (planCollections && !questionOpen) buttons.make = makeButtonLabel(*planCollections);
  } else if (!stopping) {
    // While stopping, close stays empty, which leaves the disabled "Stopping…" as the busy sheet's
    // one button.
    buttons.close = state.busy() ? "Keep working" : "Done";
  }
  return buttons;
}

std::string sortSheetMessage(const SortState& state, const std::optional<std::string>& statusLine) {
  if (state.kind == SortState::Kind::stopped) return statusLine.value_or("Stopped.");
  if (state.kind == SortState::Kind::failed) return state.message;
  return {};
}

std::string planSummary(int files, int collections, std::string_view folder) {
  return sheetGrouped(files) + " photos and clips in " + str(folder) + " go into " +
         (collections == 1 ? std::string("1 collection")
                           : std::to_string(collections) + " collections") +
         ".";
}

std::string partialLine(int looked, int total, std::string_view folder) {
  return "You stopped at " + sheetGrouped(looked) + " of " + sheetGrouped(total) + ". Sort " +
         str(folder) + " again later and Vessik carries on with the rest.";
}

std::string shownTitle(std::string_view id, std::string_view name) {
  const std::string suffix = renameSuffix(id, name);
  if (suffix.empty()) return str(name);
  // The first match runs to the end of the name, so it is its tail.
  return str(name.substr(0, name.size() - suffix.size()));
}

std::optional<std::string> committedName(std::string_view typed, std::string_view shown) {
  const std::string_view trimmed = trimBlanks(typed);
  // Blanks go before the comparison, so " Rome " typed over "Rome" counts as no change and sends
  // nothing.
  if (trimmed.empty() || trimmed == shown) return std::nullopt;
  return str(trimmed);
}

std::string sourceLabel(FootageCollection::Source source) {
  // There is no default case, so compilers that check enum switches can point out a newly added
  // source. Breaking out for files also gives the function a return after the switch.
  switch (source) {
    case FootageCollection::Source::user:
      return "Your name";
    case FootageCollection::Source::guess:
      return "Vessik's guess";
    case FootageCollection::Source::files:
      break;
  }
  return "From the files";
}

std::string splitQuestionSentence(const SplitQuestion& question, std::string_view folder) {
  return "Almost all of " + str(folder) + " is " + question.name + " (" +
         sheetGrouped(question.files) + " files). How should Vessik split it?";
}

std::string splitMonthsLabel(int months) {
  return "Split into " + std::to_string(months) + " months";
}

std::optional<std::string> splitYearsLabel(int years) {
  if (years < 2) return std::nullopt;
  return "Split into " + std::to_string(years) + " years";
}

}  // namespace vessik::app
