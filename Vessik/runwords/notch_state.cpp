/*
 * Derives what the pill shows from the run's state, without keeping anything between calls.
 * notchState chooses a helper by stage, for the check-in, the carry or the finished run, and each
 * builds a kind with a title, a detail and sometimes a trailing text. visibleNotchState is the
 * outer step: it takes that result and hides it when the user has closed the same step. The two
 * notchReads functions tell a caller which stages use the desk title and the question from the
 * facts.
 */
#include "Vessik/runwords/notch_state.hpp"

#include <algorithm>

#include "Vessik/runwords/plan_lines.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

namespace {

constexpr const char* middleDot = " \u00B7 ";

std::string copiesText(std::size_t count) {
  return count == 1 ? "1 copy" : std::to_string(count) + " copies";
}

NotchState make(NotchState::Kind kind, std::string title, std::string detail,
                std::optional<std::string> trailing = std::nullopt) {
  return NotchState{kind, std::move(title), std::move(detail), std::move(trailing)};
}

// A locked iPhone is tested before the stage, so the request to unlock it also replaces the
// recount's last step.
std::optional<NotchState> carryState(const RunState& state) {
  const bool phone = state.phoneName.has_value();
  double fraction = 0;
  // Without progress or with a total of 0 the fraction stays 0, which avoids dividing by zero. 30
  // of 120 bytes gives 0.25.
  if (state.progress && state.progress->bytesTotal > 0)
    fraction = static_cast<double>(state.progress->bytesDone) /
               static_cast<double>(state.progress->bytesTotal);
  if (state.phoneLocked)
    return make(NotchState::Kind::of(NotchState::Case::needsYou), "Keep your iPhone unlocked",
                "I paused. I'll pick up where I stopped");
  if (state.stage == Stage::recount)
    return make(NotchState::Kind::carrying(1.0), "Last step",
                phone ? "Checking your iPhone again" : "Counting the card again");
  const std::string title =
      state.catchingUp ? "Catching up a copy"
                       : "Carrying " + countText(state, state.report ? state.report->wouldCopy : 0);
  std::string detail;
  // Paused, the last time left would stand still.
  if (state.progress && state.progress->secondsLeft >= 1 && !state.paused)
    detail = durationText(state.progress->secondsLeft) + " left" + middleDot;
  detail += copiesText(destinations(state).size());
  // The clamp keeps the fraction within 0 to 1 even if bytesDone runs past bytesTotal.
  return make(NotchState::Kind::carrying(std::clamp(fraction, 0.0, 1.0)), title, detail);
}

std::optional<NotchState> doneState(const RunState& state, const NotchFacts& facts) {
  if (!state.summary) return std::nullopt;
  const RunSummary& summary = *state.summary;
  const bool phone = state.phoneName.has_value();
  using K = StampVerdict::Kind;
  if (const auto* clear = std::get_if<RunVerdict::ClearCard>(&summary.verdict.value)) {
    return make(NotchState::Kind::stamp({phone ? K::clearPhone : K::clearCard, clear->copies}),
                countText(state, summary.media) + ", " + copiesText(clear->copies),
                phone ? "Nothing on your iPhone changed" : "Card untouched");
  }
  if (const auto* partial = std::get_if<RunVerdict::Partial>(&summary.verdict.value)) {
    std::string label = "your other drive";
    // Takes the first destination, in the order of destinations, whose copy is waiting. If several
    // wait, one is named; if none matches, the general label above stays.
    for (const Destination& destination : destinations(state)) {
      if (std::ranges::count(summary.waitingCopies, destination.copy) > 0) {
        label = destination.label;
        break;
      }
    }
    // The safe copy is the lowest verified one: copy 1 may be the one still waiting.
    const int safe =
        summary.verifiedCopies.empty() ? 1 : *std::ranges::min_element(summary.verifiedCopies);
    // The trailing text sets verified against required copies, such as "1 of 2".
    return make(NotchState::Kind::of(NotchState::Case::waiting), "Waiting for " + label,
                "Copy " + std::to_string(safe) + " is safe" + middleDot +
                    (phone ? "keep them on your iPhone" : "keep the card"),
                std::to_string(partial->verified) + " of " + std::to_string(partial->required));
  }
  // Whatever is neither clear nor partial ends here. The title comes from the facts, so the caller
  // must have filled deskTitle for a done run.
  const std::string keep = phone ? "Keep them on your iPhone" : "Keep the card";
  return make(NotchState::Kind::stamp({phone ? K::notSafePhone : K::notSafe, 0}), facts.deskTitle,
              keep + middleDot + "click to see why");
}

// The checks go from what blocks the user to plain news: an open question, trust on the iPhone, a
// problem in the plan, a report still to come, then the counts.
std::optional<NotchState> checkInState(const RunState& state, const NotchFacts& facts) {
  const bool phone = state.phoneName.has_value();
  const auto needsYou = NotchState::Kind::of(NotchState::Case::needsYou);
  const auto hello = NotchState::Kind::of(NotchState::Case::hello);
  // A question of kind go does not count as needing the user, so the greeting or a later check
  // speaks instead.
  if (facts.currentQuestion && *facts.currentQuestion != PlanApproval::Kind::go)
    return make(needsYou, facts.cameraName + " needs you", "Click to answer in the plan");
  if (state.phoneNeedsTrust) return make(needsYou, "Unlock your iPhone", "Then tap Trust on it");
  const std::string title = "Hey, it's " + facts.cameraName;
  if (auto problem = planProblem(state)) return make(needsYou, problem->first, problem->second);
  if (!state.report) return make(hello, title, phone ? "Reading your iPhone" : "Reading the card");
  const long long would = state.report->wouldCopy;
  const long long safe = state.report->alreadySafe;
  std::string detail;
  // With 12 to copy and 0 safe this reads "12" with its noun and "new"; with 12 and 3 it reads "12
  // new · 3 already safe"; with 0 and 15, "Nothing new · 15 already safe".
  if (would != 0 && safe < 1)
    detail = countText(state, would) + " new";
  else if (would != 0)
    detail = std::to_string(would) + " new" + middleDot + std::to_string(safe) + " already safe";
  else
    detail = std::string("Nothing new") + middleDot + std::to_string(safe) + " already safe";
  // Outside autopilot the detail ends with what a click does.
  if (state.mode != RunMode::autopilot)
    detail += std::string(middleDot) + (phone ? "click to import" : "click to carry");
  return make(hello, title, detail);
}

}  // namespace

// The number of copies matters for clear verdicts alone; two others of the same kind are equal
// whatever their copies hold.
bool StampVerdict::operator==(const StampVerdict& other) const {
  if (kind != other.kind) return false;
  return isClear() ? copies == other.copies : true;
}

std::string StampVerdict::stampText() const { return std::string(verdictWord(kind)); }

std::string_view StampVerdict::caseName() const { return verdictCaseName(kind); }

// Compares just the field that belongs to the case, so a leftover fraction or verdict in another
// case makes no difference.
bool NotchState::Kind::operator==(const Kind& other) const {
  if (which != other.which) return false;
  if (which == Case::carrying) return fraction == other.fraction;
  if (which == Case::stamp) return verdict == other.verdict;
  return true;
}

// Names the step for remembering that it was closed. The fraction is left out, so a closed
// carrying pill stays closed as the bytes advance, while a stamp adds its words and so differs
// from the carry before it.
std::string NotchState::Kind::stepKey() const {
  if (which == Case::stamp) return "stamp-" + verdict.stampText();
  return std::string(caseName());
}

std::string_view NotchState::Kind::caseName() const {
  // Indexed by the enum's value, so the order here must follow the declaration of Case.
  static constexpr std::string_view names[] = {"carrying", "stamp", "hello", "needsYou", "waiting"};
  return names[static_cast<int>(which)];
}

// Must stay in step with notchState: if another stage starts to read deskTitle, it has to be added
// here. The same holds for the question below.
bool notchReadsDeskTitle(Stage stage) { return stage == Stage::done || stage == Stage::blocked; }

bool notchReadsQuestion(Stage stage) { return stage == Stage::checkIn || stage == Stage::plan; }

std::optional<NotchState> notchState(const RunState& state, const NotchFacts& facts) {
  if (!state.card && !state.phoneName) return std::nullopt;
  // Ejecting the card hides the pill at any stage, a finished run's stamp included.
  if (state.ejected) return std::nullopt;
  switch (state.stage) {
    case Stage::idle:
      return std::nullopt;
    case Stage::carry:
    case Stage::recount:
      return carryState(state);
    case Stage::done:
      return doneState(state, facts);
    case Stage::blocked:
      return make(NotchState::Kind::of(NotchState::Case::needsYou), facts.deskTitle,
                  "Click to open Vessik");
    case Stage::checkIn:
    case Stage::plan:
      return checkInState(state, facts);
  }
  return std::nullopt;
}

std::optional<NotchState> visibleNotchState(const RunState& state, const NotchFacts& facts) {
  std::optional<NotchState> shown = notchState(state, facts);
  // The pill returns once the key changes, for example from "carrying" to "hello"; a new title or
  // detail under the same key keeps it hidden.
  if (shown && state.notchClosedStep && *state.notchClosedStep == shown->kind.stepKey())
    return std::nullopt;
  return shown;
}

}  // namespace vessik::app
