/*
 * Turns the run's state into the plan column's opening words. The headline and the caption each
 * test the state in a fixed order and return at the first match; both ask planProblem first, so a
 * plan that couldn't be made gives a matching pair of lines. The landing folders come from the
 * report alone, while the folder preview also works before a report stands. Nothing is kept
 * between calls: each function reads the view it is given, so the words follow the state as it
 * changes.
 */
#include "Vessik/runwords/plan_lines.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>

#include <algorithm>

#include "Vessik/runwords/found_places.hpp"
#include "Vessik/runwords/plan_questions.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// True when each destination is also among the waiting copies. The empty list has to be turned
// away first, since std::all_of is true for no elements and a run without destinations would be
// told to plug in nothing.
bool allWaiting(const RunState& state) {
  const auto copies = destinations(state);
  if (!state.preflight || copies.empty()) return false;
  const auto waiting = waitingCopies(state);
  return std::all_of(copies.begin(), copies.end(), [&](const Destination& d) {
    return std::find(waiting.begin(), waiting.end(), d.copy) != waiting.end();
  });
}

}  // namespace

std::string profileName(const RunState& state) {
  return state.cameraName.empty() ? "Camera" : state.cameraName;
}

bool waitingForPlaces(const RunState& state) {
  return state.phoneName && state.layout == FolderLayout::place && !state.phonePlacesReady;
}

std::optional<WordPair> planProblem(const RunState& state) {
  if (state.stage != Stage::checkIn && state.stage != Stage::plan) return std::nullopt;
  // An error left from an earlier try stays hidden while a new plan is being read or once a report
  // has arrived.
  if (state.planning || state.report || !state.blockedError) return std::nullopt;
  return problemWords(state);
}

// The order of the tests carries meaning: each later sentence relies on what the earlier ones
// ruled out, such as a missing report, no destination, or no drive to copy to.
std::string planSummary(const RunView& view) {
  const RunState& state = view.state;
  const bool phone = state.phoneName.has_value();
  if (auto problem = planProblem(state)) return problem->first;
  if (!state.report) return phone ? "Reading your iPhone." : "Reading the card.";
  const PlanReport& report = *state.report;
  if (destinations(state).empty()) return "Pick where copies go.";
  if (allWaiting(state)) return "Plug in " + listPhrase(allLabels(state)) + " to start.";
  // Tested before wouldCopy, because a source without media would otherwise be told that all of
  // its zero files are already copied.
  if (report.media == 0)
    return phone ? "I don't see any photos on this iPhone yet."
                 : "There's nothing to copy on this card.";
  // From here only live copies are named. A copy still waiting for its drive gets its own line
  // from planWarnings.
  const std::string copies = listPhrase(liveLabels(state));
  if (report.wouldCopy == 0)
    return "Nothing new: all " + countText(state, report.media) + " are already on " + copies + ".";
  if (state.camera && !state.camera->looksLikeCamera)
    return "This card doesn't look like it came from a camera. " +
           capitalizedFirst(countText(state, report.wouldCopy)) + " would go to " + copies + ".";
  const auto [singular, plural] = mediaNouns(state);
  const std::string count =
      report.wouldCopy == 1 ? "1 " + singular : groupedNumber(report.wouldCopy) + " " + plural;
  const std::string source = phone ? "your iPhone" : profileName(state);
  return capitalizedFirst(count) + " from " + source + " go to " + copies + ", filed " +
         layoutWords(state.layout) + ".";
}

std::string planCaption(const RunView& view) {
  const RunState& state = view.state;
  if (auto problem = planProblem(state)) return problem->second;
  if (!state.report)
    return state.phoneName ? "Matching by fingerprint, so renamed photos aren't copied twice."
                           : "Nothing on the card changes.";
  // Needs the progress numbers as well as the wait; without them the caption falls through to the
  // lines below.
  if (waitingForPlaces(state) && state.phonePlaces)
    return "Reading where they were shot before I file by place: " +
           groupedNumber(state.phonePlaces->done) + " of " +
           groupedNumber(state.phonePlaces->total) + ".";
  // With a question open the caption stays empty, so it doesn't claim the plan is checked while an
  // answer is still due.
  if (!openQuestions(view).empty()) return {};
  return "I checked the plan before you start.";
}

LandingFolders landingFolders(const RunView& view) {
  LandingFolders out;
  if (!view.state.report) return out;
  std::vector<FolderLanding> landing = view.state.report->landing;
  // Works on its own copy of the list, as the view is const. The stable sort keeps the report's
  // order for equal counts: counts 5, 9, 5 give 9 and then the first 5, with one more folder left
  // over.
  std::stable_sort(
      landing.begin(), landing.end(),
      [](const FolderLanding& a, const FolderLanding& b) { return a.count > b.count; });
  for (std::size_t i = 0; i < landing.size() && i < 2; ++i)
    out.folders.emplace_back(landing[i].folder, landing[i].count);
  // The size becomes an int before 2 is taken off; as an unsigned value, 1 - 2 would wrap to a
  // huge number instead of being raised to 0.
  out.more = std::max(0, static_cast<int>(landing.size()) - 2);
  return out;
}

std::string filedExample(const RunView& view, FolderLayout layout) {
  const RunState& state = view.state;
  // Falls back to the view's current date, so the layouts can be previewed before a plan has found
  // a date.
  const Date date =
      state.report && state.report->firstDate ? *state.report->firstDate : view.currentDate();
  // Forces the Gregorian calendar, since a locale that defaults to another one, such as the
  // Persian, would name a month that doesn't match the {mm} beside it.
  const std::string locale =
      std::string(icu::Locale::getDefault().getName()) + "@calendar=gregorian";
  const std::string english = formatDate(date, "LLLL", "", "en_US_POSIX");
  const std::string local = capitalizedFirst(formatDate(date, "LLLL", "", locale));

  std::string tag(trimBlanks(state.shootTag));
  // A blank tag is shown as a placeholder, so the preview still tells where the shoot name will
  // go.
  if (tag.empty()) tag = "Shoot name";
  std::string cardFolder;
  if (state.report && !state.report->examples.empty()) {
    // Takes the folder that directly holds the first example: "DCIM/100ABC/IMG_1.JPG" gives
    // "100ABC". A file without a folder, or one in ".", leaves the value empty, and the joining
    // step below then drops that part of the path.
    const std::string& original = state.report->examples.front().original;
    const std::size_t slash = original.rfind('/');
    if (slash != std::string::npos) cardFolder = lastPathComponent(original.substr(0, slash));
    if (cardFolder == ".") cardFolder.clear();
  }
  const std::pair<const char*, std::string> tokens[] = {
      {"{yyyy}", formatDate(date, "yyyy", "", "en_US_POSIX")},
      {"{mm}", formatDate(date, "MM", "", "en_US_POSIX")},
      {"{dd}", formatDate(date, "dd", "", "en_US_POSIX")},
      {"{month}", english},
      {"{monthLocal}", local},
      {"{camera}", profileName(state)},
      {"{tag}", tag},
      {"{cardFolder}", cardFolder},
      {"{place}", mainPlace(view).value_or("No location")},
  };
  std::string text = pattern(layout, state.monthStyle);
  // Every token at once, so a value that looks like a token is not filled again.
  std::string out;
  // Walks the pattern once. On a match the value goes to out and the position jumps past the
  // token, so "{yyyy}/{mm}" moves from 0 to 6, copies the slash, and matches again at 7. Text that
  // matches no token is copied one character at a time, so an unknown token stays visible as
  // written.
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [token, value] : tokens) {
      if (text.compare(at, std::char_traits<char>::length(token), token) == 0) {
        out += value;
        at += std::char_traits<char>::length(token);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  std::string joined;
  std::size_t start = 0;
  // Rebuilds the path without empty parts, so a token with an empty value leaves no double or
  // trailing slash: "2024//Trip/" becomes "2024/Trip".
  while (start <= out.size()) {
    std::size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    if (end > start) {
      if (!joined.empty()) joined += '/';
      joined += out.substr(start, end - start);
    }
    start = end + 1;
  }
  return joined;
}

std::vector<FolderLayout> layoutChoices(const RunView& view) {
  std::vector<FolderLayout> layouts{FolderLayout::month, FolderLayout::day, FolderLayout::dayTag,
                                    FolderLayout::custom, FolderLayout::place};
  if (!view.state.phoneName) layouts.push_back(FolderLayout::asShot);
  return layouts;
}

}  // namespace vessik::app
