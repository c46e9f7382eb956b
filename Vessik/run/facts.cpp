// The run's facts for the assistant, the escalation the desk shows and the suggestions that still
// apply.
#include <algorithm>

#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/advice_words.hpp"
#include "Vessik/runwords/found_places.hpp"
#include "Vessik/runwords/plan_recap.hpp"
#include "Vessik/runwords/run_facts.hpp"
#include "Vessik/runwords/run_nouns.hpp"

namespace vessik::app {

namespace {

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Fills the facts from the plan first and, for a task after the run, overwrites the figures with
// those of the summary. Without a camera or a plan report there are no facts at all.
std::optional<AgentFacts> RunModel::agentFacts(AgentTask task) const {
  const RunState& s = state_;
  if (!s.camera || !s.report) return std::nullopt;
  const PlanReport& report = *s.report;
  const std::vector<Destination> copies = destinations();

  AgentFacts facts;
  facts.cameraName = cameraProfile().name;
  facts.cameraMake =
      s.camera->preset.id == CameraPreset::other().id ? "Camera" : s.camera->preset.make;
  facts.media = report.media;
  facts.wouldCopy = report.wouldCopy;
  facts.alreadySafe = report.alreadySafe;
  facts.helpers = report.helpersSkipped;
  // Bytes needed on one copy when there is something to copy; the plan's total otherwise.
  facts.bytes = report.bytes;
  // The copies are not added up: with needs of 40 and 55 bytes the fact is 55, not 95.
  if (report.wouldCopy > 0 && !report.neededBytes.empty())
    facts.bytes = std::max_element(report.neededBytes.begin(), report.neededBytes.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; })
                      ->second;
  facts.firstCapture = report.firstDate;
  facts.lastCapture = report.lastDate;
  const std::vector<int> waiting = waitingCopies(s);
  // The third value says whether the copy is at hand, so it is false for a waiting one.
  for (const Destination& copy : copies)
    facts.copies.push_back({copy.copy, copy.label, !contains(waiting, copy.copy), std::nullopt});
  facts.clipGaps = report.clipGaps;
  facts.autopilot = s.mode == RunMode::autopilot;
  facts.remembered = !s.isNewCamera;
  if (auto conflict = dateConflictOf(s)) facts.undated = conflict->files;
  facts.footage = mediaNouns(s).first;
  facts.phone = s.phoneName.has_value();
  facts.place = mainPlace(wordsView());

  // handBack counts as after the run at any stage, escalate only once the stage is done.
  const bool afterRun =
      task == AgentTask::handBack || (task == AgentTask::escalate && s.stage == Stage::done);
  if (!afterRun) return facts;
  // Gives nothing rather than passing the plan's figures off as the run's result.
  if (!s.summary) return std::nullopt;

  // What is not overwritten below, such as the capture dates, footage, place and mode, stays as
  // the plan gave it.
  const RunSummary& summary = *s.summary;
  facts.media = summary.media;
  facts.wouldCopy = summary.copied;
  facts.alreadySafe = summary.alreadyPresent;
  facts.helpers = summary.helpersSkipped;
  // When nothing was copied, bytesCopied would say nothing about the card, so the summary's total
  // stands in.
  facts.bytes = summary.copied > 0 ? summary.bytesCopied : summary.bytes;
  facts.copies.clear();
  // Built anew, because after the run a lost copy counts as absent just as a waiting one does.
  for (const Destination& copy : copies)
    facts.copies.push_back(
        {copy.copy, copy.label,
         !contains(summary.waitingCopies, copy.copy) && !contains(summary.lostCopies, copy.copy),
         std::nullopt});
  facts.clipGaps = summary.clipGaps;
  if (s.parityFill)
    facts.drift =
        AgentFacts::Drift{s.parityFill->from.copy, s.parityFill->to.copy, s.parityFill->missing};
  // With 120 new files planned and 100 copied, a verdict other than clear sets planned to 120;
  // with all 120 copied it stays unset.
  facts.verdict = summary.verdict;
  // A run that is not clear and copied fewer than the plan's new files says what did not come.
  if (!std::holds_alternative<RunVerdict::ClearCard>(summary.verdict.value) &&
      summary.copied < report.wouldCopy)
    facts.planned = report.wouldCopy;
  facts.failed = summary.failed;
  // Stays 0 unless autopilot was offered, a store is there and the camera has an id to look up.
  facts.cleanStreak = 0;
  if (s.autopilotOffered && services_.store)
    if (auto id = cameraIDOf(s)) facts.cleanStreak = services_.store->cleanStreak(*id);
  // Undated files matter before the carry; left in, the plan's list would still be among the facts
  // of the result.
  facts.undated.clear();
  return facts;
}

std::optional<agent::Escalation> RunModel::escalation() const {
  const Stage stage = state_.stage;
  if (stage != Stage::checkIn && stage != Stage::plan && stage != Stage::done) return std::nullopt;
  const auto facts = agentFacts(AgentTask::escalate);
  if (!facts) return std::nullopt;
  auto escalation = agent::Escalation::build(*facts);
  if (!escalation) return std::nullopt;
  // Before the carry only undated files are worth a warning; after it, only the result.
  const bool undated = escalation->kind == agent::Escalation::Kind::undatedFiles;
  // Exactly one of the two must hold: undated files at done, or another kind before it, gives
  // none.
  if ((stage == Stage::done) == undated) return std::nullopt;
  return escalation;
}

// The assistant's explanation comes first, then fixed words for the stage. A clear card has no
// fixed words, and an empty desk detail also gives none.
std::optional<std::string> RunModel::escalationLine() const {
  if (!escalation()) return std::nullopt;
  if (state_.escalationAdvice && state_.escalationAdvice->output.explanation)
    return state_.escalationAdvice->output.explanation;
  if (state_.stage != Stage::done) return undatedLine(wordsView());
  const auto& summary = state_.summary;
  if (!summary || !std::holds_alternative<RunVerdict::ClearCard>(summary->verdict.value)) {
    std::string detail = deskDetail();
    if (!detail.empty()) return detail;
  }
  return std::nullopt;
}

// The suggestions are tested against the state on every call, so one that no longer applies drops
// out while the stored advice stays unchanged.
std::vector<AgentSuggestion> RunModel::handBackNotes() const {
  std::vector<AgentSuggestion> notes;
  if (state_.stage != Stage::done || !state_.handBackAdvice) return notes;
  for (const AgentSuggestion& suggestion : state_.handBackAdvice->output.suggestions)
    if (suggestionApplies(suggestion)) notes.push_back(suggestion);
  return notes;
}

bool RunModel::suggestionApplies(const AgentSuggestion& suggestion) const {
  return app::suggestionApplies(state_, suggestion);
}

}  // namespace vessik::app
