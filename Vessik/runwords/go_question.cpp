/*
 * Builds the question shown before a carry by first ruling out, in order, the cases where none can
 * start: all drives waiting, no destination, nothing on the source. Each of these returns early
 * without a carry option. Otherwise it words the sentence from the report, adds the carry button
 * and, with a single copy, may offer a second one.
 */
#include "Vessik/runwords/go_question.hpp"

#include <algorithm>

#include "Vessik/runwords/plan_recap.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

PlanApproval goQuestion(const RunView& view, const PlanReport& report) {
  const RunState& state = view.state;
  const std::vector<Destination> copies = destinations(state);
  const std::vector<int> waiting = waitingCopies(state);
  PlanApproval question;
  question.kind = PlanApproval::Kind::go;
  // all_of is true for an empty list, so that case is excluded here and gets its own answer below.
  const bool allWaiting =
      state.preflight && !copies.empty() &&
      std::all_of(copies.begin(), copies.end(), [&](const Destination& d) {
        return std::find(waiting.begin(), waiting.end(), d.copy) != waiting.end();
      });
  if (allWaiting) {
    question.question = "Where should the clips go?";
    question.why = "Plug in " + listPhrase(allLabels(state)) + " to start.";
    return question;
  }
  if (copies.empty()) {
    question.question = "Where should the clips go?";
    question.why = "Pick a drive in TO.";
    return question;
  }
  if (report.media == 0) {
    if (state.phoneName) {
      question.question = "I don't see any photos on this iPhone yet.";
      question.why = "Keep it unlocked and I'll read it again. Nothing was copied.";
      question.options.push_back({"Read it again", PlanApproval::Simple::readPhoneAgain});
    } else {
      question.question = "There's nothing to copy on this card.";
      question.why = "Plug in another card, or go back to the desk.";
    }
    return question;
  }

  const std::vector<std::string> ready = liveLabels(state);
  std::string verb;
  std::string preposition;
  if (report.wouldCopy > 0) {
    // Copies can need different amounts and the largest is shown: 10 GB and 4 GB read as 10 GB.
    // Without figures per copy the report's total stands.
    std::int64_t size = report.bytes;
    if (!report.neededBytes.empty()) {
      size = report.neededBytes.begin()->second;
      for (const auto& [copy, bytes] : report.neededBytes) size = std::max(size, bytes);
    }
    verb = "carry " + countText(state, report.wouldCopy) + ", " + byteText(size) + ",";
    preposition = "to";
  } else {
    // With nothing new to copy the run is still offered, as a check of all the media; the filing
    // layout is then left out of the question.
    verb = "check all " + countText(state, report.media);
    preposition = "against";
  }
  question.question = "Ready to " + verb + " " + preposition + " " + listPhrase(ready);
  if (report.wouldCopy > 0) question.question += ", filed " + layoutWords(state.layout);
  question.question += "?";

  if (copies.size() >= 2)
    question.why = state.phoneName ? "Each copy is checked against your iPhone. Nothing is deleted."
                                   : "Each copy is checked against the card. Nothing is deleted.";
  else
    question.why = "One checked copy is enough for the stamp. Nothing is deleted.";

  question.options.push_back({carryButtonTitle(view), PlanApproval::Simple::carry});
  // Just the first choice is offered, as a second button after the plain carry. The list of ready
  // labels can be empty, so the warning falls back to "Copy 1".
  if (copies.size() == 1) {
    const std::vector<CopyTarget> seconds = secondCopyChoices(view);
    if (!seconds.empty()) {
      const CopyTarget& second = seconds.front();
      question.options.push_back({"Add " + second.label + " as a second copy, then carry",
                                  PlanApproval::CarryWithSecond{second}});
      question.why += " A second copy on " + second.label + " would protect you if " +
                      (ready.empty() ? std::string("Copy 1") : ready.front()) + " fails.";
    }
  }
  return question;
}

}  // namespace vessik::app
