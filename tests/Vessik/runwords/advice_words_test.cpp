// Which suggestions still fit the run, and the credit line under the advice.
#include "Vessik/runwords/advice_words.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vessik;
using namespace vessik::app;
using agent::AgentTool;

namespace {

// Sets just the verdict and the verified copies, the two summary fields the file manager rows
// vary; the rest of the summary keeps its defaults.
RunSummary summaryWith(RunVerdict verdict, std::vector<int> verified) {
  RunSummary summary;
  summary.verdict = std::move(verdict);
  summary.verifiedCopies = std::move(verified);
  return summary;
}

struct Case {
  const char* name;
  AgentTool tool;
  // Starts from a default RunState and sets just the facts the row depends on, so an empty lambda
  // asks about a run where nothing is known yet. Some lambdas capture the test's locals by
  // reference, which holds because they are called before the test returns.
  std::function<void(RunState&)> setUp;
  bool applies;
};

}  // namespace

TEST(SuggestionApplies, FollowsTheRunAsItStands) {
  const ParityFill fill{{1, "A", "/a"}, {2, "B", "/b"}, 12, 1000};
  MountedVolume card;
  card.url = "/media/me/CARD";
  const std::vector<Case> cases = {
      {"retry never", AgentTool::retryFailed,
       [&](RunState& s) { s.summary = summaryWith(RunVerdict::partial(1, 2), {1}); }, false},
      {"catch up later never", AgentTool::catchUpWhenPluggedIn, [](RunState&) {}, false},
      {"fill while a lagging copy is known", AgentTool::fillCopy,
       [&](RunState& s) { s.parityFill = fill; }, true},
      {"fill gone once the fill runs", AgentTool::fillCopy,
       [&](RunState& s) {
         // The fill that made the row above true is kept, so the catch-up on copy 2 alone has to
         // withdraw the offer.
         s.parityFill = fill;
         s.catchingUp = 2;
       },
       false},
      {"fill gone with no lagging copy", AgentTool::fillCopy, [](RunState&) {}, false},
      {"gap check with the card in", AgentTool::checkGap, [&](RunState& s) { s.card = card; },
       true},
      {"gap check after the eject", AgentTool::checkGap,
       [&](RunState& s) {
         s.card = card;
         // The card stays set after the eject, so having a card is not enough for the gap check.
         s.ejected = true;
       },
       false},
      {"gap check without a card", AgentTool::checkGap, [](RunState&) {}, false},
      {"autopilot while offered", AgentTool::turnOnAutopilot,
       [](RunState& s) { s.autopilotOffered = true; }, true},
      {"autopilot not offered", AgentTool::turnOnAutopilot, [](RunState&) {}, false},
      {"second copy while suggested", AgentTool::addSecondCopy,
       [](RunState& s) { s.secondCopySuggested = true; }, true},
      {"second copy not suggested", AgentTool::addSecondCopy, [](RunState&) {}, false},
      {"file manager for a partial run", AgentTool::showInFinder,
       [](RunState& s) { s.summary = summaryWith(RunVerdict::partial(1, 2), {1}); }, true},
      {"file manager for a not-safe run with a verified copy", AgentTool::showInFinder,
       [](RunState& s) {
         // Copy 1 is lost but copy 2 was verified, so there are still files to show.
         s.summary = summaryWith(RunVerdict::notSafe(NotSafeReason::driveLost({1})), {2});
       },
       true},
      {"file manager never for a clear run", AgentTool::showInFinder,
       [](RunState& s) {
         // Two verified copies do not bring the suggestion up when the verdict is clear.
         s.summary = summaryWith(RunVerdict::clearCard(2), {1, 2});
       },
       false},
      {"file manager needs a verified copy", AgentTool::showInFinder,
       [](RunState& s) { s.summary = summaryWith(RunVerdict::partial(0, 1), {}); }, false},
      {"file manager needs a result", AgentTool::showInFinder, [](RunState&) {}, false},
  };
  for (const auto& c : cases) {
    // A fresh state for each row keeps one row's facts from deciding the next.
    RunState state;
    c.setUp(state);
    EXPECT_EQ(suggestionApplies(state, {c.tool, "label"}), c.applies) << c.name;
  }
}

// One advice from the model is enough for the Vessik credit, even beside one from the rules.
// Missing advice counts as rules, and an empty list gives the same line as a list of empty
// entries.
TEST(SuggestedByLine, CreditsTheModelWhenAnyAdviceIsItsOwn) {
  agent::AgentAdvice model;
  model.source = agent::AdviceSource::model;
  agent::AgentAdvice rules;
  rules.source = agent::AdviceSource::rules;
  EXPECT_EQ(suggestedByLine({rules, model}), "Suggested by Vessik");
  EXPECT_EQ(suggestedByLine({std::nullopt, model}), "Suggested by Vessik");
  EXPECT_EQ(suggestedByLine({rules, std::nullopt}), "Suggested by rules");
  EXPECT_EQ(suggestedByLine({std::nullopt, std::nullopt}), "Suggested by rules");
  EXPECT_EQ(suggestedByLine({}), "Suggested by rules");
}
