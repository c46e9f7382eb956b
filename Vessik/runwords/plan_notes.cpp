/*
 * Gathers the sentences that apply only to some plans. Warnings and notes each start from an empty
 * list, need a report, and add every line whose condition holds, in a fixed order. The line about
 * a lagging copy stands apart: it reads its own part of the state and needs no report. Matters
 * that openQuestions already asks about are left out here, so the user isn't told and asked the
 * same thing.
 */
#include "Vessik/runwords/plan_notes.hpp"

#include <algorithm>

#include "Vessik/runwords/run_facts.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

std::vector<std::string> planWarnings(const RunView& view) {
  const RunState& state = view.state;
  std::vector<std::string> warnings;
  if (!state.report) return warnings;
  const std::vector<std::string> live = liveLabels(state);
  // The sentence names the copies that can be written now, so it needs at least one. When all of
  // them wait, planSummary asks for the drives instead.
  if (!live.empty())
    for (int copy : waitingCopies(state))
      warnings.push_back(copyLabel(state, copy) + " isn't plugged in. I'll copy to " +
                         listPhrase(live) + " and catch it up later.");
  // A group holds copy numbers, which are turned into labels first; each group gives one warning
  // however many copies it has.
  for (const std::vector<int>& group : state.report->sameDiskGroups) {
    std::vector<std::string> labels;
    for (int copy : group) labels.push_back(copyLabel(state, copy));
    warnings.push_back(listPhrase(labels) + " are on the same drive, so they count as one copy.");
  }
  return warnings;
}

std::vector<std::string> planNotes(const RunView& view) {
  const RunState& state = view.state;
  std::vector<std::string> notes;
  if (!state.report) return notes;
  const PlanReport& report = *state.report;

  // The value names the lens this card does hold, and the sentence points to the opposite one.
  // Anything other than "back" reads as front.
  if (state.camera && state.camera->fusionOnly) {
    const bool back = *state.camera->fusionOnly == "back";
    notes.push_back(std::string(back ? "Back" : "Front") + " lens only. The " +
                    (back ? "front" : "back") + " clips are on the Fusion's other card.");
  }

  // Only the first destination is looked at, and only when it is this computer's own folder. Both
  // paths go through standardPath, so two spellings of one folder still match. No entry in
  // neededBytes, or a need of zero, gives no note.
  const std::vector<Destination> copies = destinations(state);
  if (!copies.empty() && !view.thisComputerFolder.empty()) {
    const Destination& first = copies.front();
    auto need = report.neededBytes.find(first.copy);
    if (need != report.neededBytes.end() && need->second > 0 &&
        standardPath(first.url) == standardPath(view.thisComputerFolder)) {
      if (auto free = view.volumeInspector().freeBytes(first.url)) {
        // Kept from going below zero: 50 GB free with 20 GB needed leaves 30 GB, but 10 GB free
        // with 12 GB needed shows 0 rather than a negative size.
        const std::int64_t left = *free > need->second ? *free - need->second : 0;
        notes.push_back("This computer will have " + byteText(left) + " free after this.");
      }
    }
  }

  // While dateConflictOf finds a conflict, the undated question covers these files, so the note is
  // held back. Otherwise the wording follows fallbackDate: unset, the files go by their file
  // dates; set, they go with the rest.
  if (!report.dateFallbacks.empty() && !dateConflictOf(state)) {
    const std::size_t n = report.dateFallbacks.size();
    const std::string singular = mediaNouns(state).first;
    const std::string count = countText(state, static_cast<long long>(n));
    if (!state.fallbackDate)
      notes.push_back(n == 1 ? "1 " + singular +
                                   " has no capture date, so it's filed by its file date."
                             : count +
                                   " have no capture date, so they're filed by their file "
                                   "dates.");
    else
      notes.push_back(n == 1 ? "1 " + singular + " with no capture date goes with the rest."
                             : count + " with no capture date go with the rest.");
  }
  return notes;
}

// The direction matters: `from` is the copy that has the files and `to` is the one that lacks
// them.
std::optional<std::string> parityFillLine(const RunView& view) {
  const RunState& state = view.state;
  if (!state.parityFill || state.catchingUp) return std::nullopt;
  const ParityFill& fill = *state.parityFill;
  return fill.from.label + " has " +
         (fill.missing == 1 ? std::string("1 file") : std::to_string(fill.missing) + " files") +
         " (" + byteText(fill.bytes) + ") that " + fill.to.label +
         " doesn't, from earlier runs. Copying them adds only what's missing, each checked "
         "against its card's fingerprint. Nothing is deleted.";
}

}  // namespace vessik::app
