/*
 * Builds the plan's list of checks from a run view, in the order the lines are shown. After an
 * early return for a run with nothing to check, each block looks at one part of the report or
 * state and adds its lines, or none when that part is absent. Room and replaced names come first,
 * then files that stay behind, links, cameras, places and missing clips. Warnings, notes and
 * settled chat lines made elsewhere follow, and the hint about a second copy closes the list.
 */
#include "Vessik/runwords/plan_checks.hpp"

#include <algorithm>

#include "Vessik/runwords/found_places.hpp"
#include "Vessik/runwords/plan_notes.hpp"
#include "Vessik/runwords/plan_questions.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

std::vector<PlanCheck> planChecks(const RunView& view) {
  using Tone = PlanCheck::Tone;
  const RunState& state = view.state;
  std::vector<PlanCheck> checks;
  const std::vector<Destination> copies = destinations(state);
  // The report is tested before its media count is read, and the reference taken just below relies
  // on this return.
  if (!state.report || state.report->media <= 0 || copies.empty()) return checks;
  const PlanReport& report = *state.report;
  const bool phone = state.phoneName.has_value();
  const std::vector<int> waiting = waitingCopies(state);
  auto isWaiting = [&](int copy) {
    return std::find(waiting.begin(), waiting.end(), copy) != waiting.end();
  };

  for (const Destination& copy : copies) {
    // A waiting copy has no room line; the line about nothing being replaced leaves it out as
    // well, through liveLabels.
    if (isWaiting(copy.copy)) continue;
    auto need = report.neededBytes.find(copy.copy);
    if (need == report.neededBytes.end() || need->second <= 0) continue;
    auto free = view.volumeInspector().freeBytes(copy.url);
    // Without a known free size there is nothing to compare, so the copy gets no line rather than
    // a warning. Below, a drive with exactly the bytes needed still counts as ok.
    if (!free) continue;
    // A copy short of room is at risk: the question card above says so too.
    checks.push_back({*free < need->second ? Tone::warn : Tone::ok,
                      "Room on " + copy.label + ": needs " + byteText(need->second) + ", has " +
                          byteText(*free)});
  }
  if (report.alreadySafe > 0)
    checks.push_back({Tone::ok, capitalizedFirst(countText(state, report.alreadySafe)) +
                                    " already safe, " +
                                    (phone ? "found by fingerprint" : "checked again at the end")});
  // With every copy waiting there is no drive to name: the line would read "Nothing on  is".
  if (const auto live = liveLabels(state); report.wouldCopy > 0 && !live.empty())
    checks.push_back({Tone::ok, "Nothing on " + listPhrase(live) +
                                    " is replaced; a name that's taken gets a number"});
  if (phone) {
    // The pairing line needs both the phone's data and at least one pair; a phone name alone isn't
    // enough.
    if (state.phone && view.phonePairs > 0) checks.push_back({Tone::ok, "Live Photos stay paired"});
    if (report.helpersSkipped == 1)
      checks.push_back(
          {Tone::info, "1 edit file stays on your iPhone; the edited photo is copied"});
    else if (report.helpersSkipped > 1)
      checks.push_back({Tone::info, std::to_string(report.helpersSkipped) +
                                        " edit files stay on your iPhone; the edited photos are "
                                        "copied"});
    checks.push_back(
        {Tone::info, "Only what's on this iPhone; photos kept only in iCloud stay there"});
  } else {
    if (report.helpersSkipped == 1)
      checks.push_back(
          {Tone::info, "1 camera preview file stays on the card; the camera makes it again"});
    else if (report.helpersSkipped > 1)
      checks.push_back({Tone::info, std::to_string(report.helpersSkipped) +
                                        " camera preview files stay on the card; the camera makes "
                                        "them again"});
  }
  // A link that leads off the card is never read: what it points at is not the card's to copy.
  if (const std::size_t links = report.linksOutside.size(); links == 1)
    checks.push_back({Tone::warn, report.linksOutside.front() +
                                      " is a link that leads off the card; it isn't copied"});
  else if (links > 1)
    checks.push_back({Tone::warn, std::to_string(links) + " links lead off the card (" +
                                      report.linksOutside.front() + ", …); they aren't copied"});
  // At most one camera line appears, and the order decides which. A Fusion card filed as shot gets
  // the Fusion line even when it also holds clips from other cameras. The others list leaves out
  // the main camera, hence the + 1: two others read as "Clips from 3 cameras".
  if (state.camera) {
    const CardCamera& camera = *state.camera;
    if (camera.isFusion && state.layout == FolderLayout::asShot)
      checks.push_back({Tone::info,
                        "A Fusion card keeps its camera folders and names, so Fusion "
                        "Studio can pair front and back"});
    else if (!camera.others.empty())
      checks.push_back({Tone::info, "Clips from " + std::to_string(camera.others.size() + 1) +
                                        " cameras, each filed as its own"});
    else if (camera.keepsNames)
      checks.push_back({Tone::info, camera.preset.make + " " + mediaNouns(state).second +
                                        " keep their own names and folders"});
  }
  if (state.phonePlaces)
    checks.push_back(
        {Tone::info, "Reading where they were shot: " + groupedNumber(state.phonePlaces->done) +
                         " of " + groupedNumber(state.phonePlaces->total)});
  // At most three places are named and the rest counted: with five found, three names are followed
  // by " and 2 more".
  if (!report.places.empty()) {
    const auto places = foundPlaces(view);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < places.size() && i < 3; ++i)
      names.push_back(placeName(view, places[i].first));
    const std::string rest =
        places.size() > 3 ? " and " + std::to_string(places.size() - 3) + " more" : "";
    checks.push_back(
        {Tone::info, "Shot in " + listPhrase(names) + rest + ", from GPS read on this computer"});
  }
  // Only the first two gaps are shown; later ones are dropped without a count.
  for (std::size_t i = 0; i < report.clipGaps.size() && i < 2; ++i) {
    const ClipGap& gap = report.clipGaps[i];
    // A gap that starts and ends at the same clip is a single missing clip, which picks the
    // singular wording on both sides of the number.
    const bool one = gap.first == gap.last;
    checks.push_back({Tone::warn, std::string(one ? "Clip " : "Clips ") +
                                      clipRangeText(gap.first, gap.last, gap.digits) +
                                      (one ? " isn't" : " aren't") + " on the card"});
  }
  // The strings belong to the temporary vector this loop walks, so they can be moved out instead
  // of copied.
  for (std::string& warning : planWarnings(view))
    checks.push_back({Tone::warn, std::move(warning)});
  for (std::string& note : planNotes(view)) checks.push_back({Tone::info, std::move(note)});
  // Other chat roles are left out: only lines marked done become checks.
  for (const PlanChatLine& line : state.planChat)
    if (line.role == PlanChatLine::Role::done) checks.push_back({Tone::ok, line.text});
  // The hint needs somewhere to put a second copy; with no choice to offer it stays away.
  if (copies.size() == 1 && !secondCopyChoices(view).empty())
    checks.push_back(
        {Tone::info, "One copy. A second on another drive protects you if this one fails"});
  return checks;
}

}  // namespace vessik::app
