/*
 * Checks how the agent combines fixed rules with an optional model when it gives advice, answers
 * questions and reads a user's reply. Most tests script the brain's output, run one agent call and
 * compare the text, the source and the list of rejection reasons. The expected pattern is the same
 * throughout: model words are used when they pass the checks, and otherwise the rules' words
 * stand. The facts come from shared fixtures, so a change there can move many expected strings
 * here.
 */
#include "assistant/vessik_agent.hpp"

#include <gtest/gtest.h>

#include "assistant/help_notes.hpp"
#include "assistant/on_device_brain.hpp"
#include "tests/assistant/facts_fixture.hpp"
#include "tests/assistant/scripted_brain.hpp"

namespace vessik::agent {
namespace {

using test::clearFacts;
using test::copyOf;
using test::planFacts;
using test::ScriptedBrain;

std::shared_ptr<ScriptedBrain> scripted() { return std::make_shared<ScriptedBrain>(); }

TEST(AgentAdvise, RulesOnly) {
  const AgentFacts f = planFacts();
  AgentAdvice a = VessikAgent().advise(f, AgentTask::plan);
  // The expected value is computed by the rules themselves, so this pins that the agent adds
  // nothing without a brain, not the wording.
  EXPECT_EQ(a.output, RulesBrain::output(f, AgentTask::plan));
  EXPECT_EQ(a.source, AdviceSource::rules);
  EXPECT_TRUE(a.rejected.empty());
}

// Passes only where the on-device model can't run; the first check states that precondition, and
// the rest relies on it to see the fallback. The failure is reported as a rejection reason, not
// thrown at the caller.
TEST(AgentAdvise, OnDeviceModelIsUnavailableHere) {
  EXPECT_FALSE(AppleBrain::isAvailable());
  const AgentFacts f = planFacts();
  AgentAdvice a = VessikAgent(std::make_shared<AppleBrain>()).advise(f, AgentTask::plan);
  EXPECT_EQ(a.output, RulesBrain::output(f, AgentTask::plan));
  EXPECT_EQ(a.rejected,
            std::vector<std::string>{"brain: the model isn't running on this computer"});
  EXPECT_EQ(VessikAgent(std::make_shared<AppleBrain>()).ask("Where do clips go?", f, {}).source,
            AdviceSource::rules);
}

TEST(AgentAdvise, ModelWhyLineWithRulesTag) {
  AgentFacts f = planFacts();
  f.firstCapture = test::utc(2024, 3, 3);
  auto brain = scripted();
  // Only the why line is scripted, so the tag has to come from the rules, which take "Mar 2024"
  // from the capture date set above. One accepted model field is enough to make the whole advice
  // count as the model's.
  brain->adviceOutput.whyLine = "Carrying 12 Sony clips to Drive A.";
  AgentAdvice a = VessikAgent(brain).advise(f, AgentTask::plan);
  EXPECT_EQ(a.output.whyLine, "Carrying 12 Sony clips to Drive A.");
  EXPECT_EQ(a.output.tag, "Sony A7 IV, Mar 2024");
  EXPECT_EQ(a.source, AdviceSource::model);
}

TEST(AgentAdvise, GuardRemovesEverything) {
  AgentFacts f = clearFacts();
  auto brain = scripted();
  // Both model contributions must fail here: the summary uses the word "clear", and a retry isn't
  // on offer for this run. With nothing of the model left, the source falls back to rules, while
  // the reasons are still reported in order, summary first.
  brain->adviceOutput.receiptSummary = "Your card is clear.";
  brain->adviceOutput.suggestions = {{AgentTool::retryFailed, "Retry"}};
  AgentAdvice a = VessikAgent(brain).advise(f, AgentTask::handBack);
  EXPECT_EQ(a.output, RulesBrain::output(f, AgentTask::handBack));
  EXPECT_EQ(a.source, AdviceSource::rules);
  EXPECT_EQ(a.rejected,
            (std::vector<std::string>{"receipt summary: says \"clear\"",
                                      "suggestion retryFailed: not available for this run"}));
}

TEST(AgentAdvise, SuggestionsMergeWithTheRules) {
  AgentFacts f = planFacts();
  f.verdict = RunVerdict::notSafe(NotSafeReason::mismatch({{"A.MP4", 1}}));
  f.failed = {{"A.MP4", 1}};
  f.drift = AgentFacts::Drift{1, 2, 2};
  auto brain = scripted();
  // The model lists the folder first, yet it ends up last, because the merged list is ordered by
  // tool priority. Both sides propose filling the copy, and the rules' label wins over "Fill Drive
  // B". The retry comes from the rules alone.
  brain->adviceOutput.suggestions = {{AgentTool::showInFinder, "Open the folder"},
                                     {AgentTool::fillCopy, "Fill Drive B"}};
  AgentAdvice a = VessikAgent(brain).advise(f, AgentTask::handBack);
  EXPECT_EQ(a.output.suggestions,
            (std::vector<AgentSuggestion>{
                {AgentTool::retryFailed, "Copy the failed clips again"},
                {AgentTool::fillCopy, "Copy 2 missing files to Drive B from Drive A"},
                {AgentTool::showInFinder, "Open the folder"}}));
  EXPECT_EQ(a.source, AdviceSource::model);
  // The model left the summary empty, and an empty field is filled from the rules, not shown as
  // blank.
  EXPECT_EQ(a.output.receiptSummary, RulesBrain::output(f, AgentTask::handBack).receiptSummary);
}

TEST(AgentAdvise, MergeKeepsTheThreeOfLowestPriority) {
  AgentFacts f = planFacts();
  f.copies = {copyOf(1, "Drive A")};
  f.verdict = RunVerdict::clearCard(1);
  f.remembered = true;
  f.cleanStreak = 3;
  f.clipGaps = {ClipGap{3, 3, 4}};
  auto brain = scripted();
  // More candidates than the limit of three. The folder suggestion comes first in the model's list
  // but has the weakest priority, so it is the one cut. "Add one" gives way to the rules' label,
  // while the model's "Autopilot on" survives as written.
  brain->adviceOutput.suggestions = {{AgentTool::showInFinder, "Open it"},
                                     {AgentTool::addSecondCopy, "Add one"},
                                     {AgentTool::turnOnAutopilot, "Autopilot on"}};
  AgentAdvice a = VessikAgent(brain).advise(f, AgentTask::handBack);
  // A fatal check, because the lines after it index the list and would read past its end if it
  // were shorter.
  ASSERT_EQ(a.output.suggestions.size(), 3u);
  EXPECT_EQ(a.output.suggestions[0].tool, AgentTool::checkGap);
  EXPECT_EQ(a.output.suggestions[1], (AgentSuggestion{AgentTool::turnOnAutopilot, "Autopilot on"}));
  EXPECT_EQ(a.output.suggestions[2],
            (AgentSuggestion{AgentTool::addSecondCopy, "Add a second copy"}));
}

TEST(AgentAdvise, NoModelSuggestionsKeepTheRulesOnes) {
  AgentFacts f = clearFacts();
  f.clipGaps = {ClipGap{3, 3, 4}};
  auto brain = scripted();
  // An empty suggestion list from the model doesn't mean that none are wanted: the rules'
  // suggestions stay, and the accepted summary alone makes the source the model.
  brain->adviceOutput.receiptSummary = "Carried 12 clips.";
  AgentAdvice a = VessikAgent(brain).advise(f, AgentTask::handBack);
  EXPECT_EQ(a.output.suggestions, RulesBrain::output(f, AgentTask::handBack).suggestions);
  EXPECT_EQ(a.source, AdviceSource::model);
}

// Whether a card may be erased is answered from the run's verdict alone. The four questions cover
// a run with no final stamp, a clear card, a partial copy and a changed card, and the counter at
// the end proves that the brain was not consulted for any of them.
TEST(AgentAsk, DoneQuestionsNeverReachTheModel) {
  auto brain = scripted();
  VessikAgent agent(brain);
  AgentAnswer a = agent.ask("Can I format it now?", planFacts(), {});
  EXPECT_EQ(a.text,
            "Not yet. The stamp at the end decides, once every clip is copied and checked against "
            "the card.");
  AgentAnswer b = agent.ask("Is it safe to pull the card?", clearFacts(), {});
  EXPECT_EQ(b.text,
            "Yes. The stamp says Clear to format: every clip checked out on 2 drives. Format it "
            "in your camera, not on this computer.");
  AgentFacts partial = planFacts();
  partial.verdict = RunVerdict::partial(1, 2);
  EXPECT_EQ(agent.ask("Done with the card?", partial, {}).text,
            "Not yet. 1 of 2 copies are done. Keep the card until the other drive has its copy.");
  AgentFacts changed = planFacts();
  changed.verdict = RunVerdict::notSafe(NotSafeReason::cardChanged());
  EXPECT_EQ(agent.ask("Can I wipe it?", changed, {}).text,
            "No, keep the card. The card changed while I worked. Keep it and run it again so "
            "every file is checked.");
  EXPECT_EQ(brain->calls, 0);
}

TEST(AgentAsk, NotesAndFallbacks) {
  const AgentFacts f = planFacts();
  EXPECT_EQ(VessikAgent().ask("Where did my clips go?", f, {}).text,
            "New clips go to Drive A and Drive B, filed by date. The FILED row in the plan shows "
            "the folders, and Show in the file manager opens them after.");
  EXPECT_EQ(VessikAgent().ask("Tell me a joke", f, {}).text,
            "I can only help with this card and how I carry it. Try asking where the clips go, "
            "or what the stamp means.");
  // With no matching note but a question still open, the agent repeats that question by joining
  // the pending lines with a space, in place of the general refusal.
  EXPECT_EQ(VessikAgent().ask("Hmm", f, {"Where should undated clips go?", "Pick one."}).text,
            "Where should undated clips go? Pick one.");
  AgentFacts noHelpers = f;
  // Zero helpers must read like having no facts at all; otherwise the user would be told that 0
  // files stay on the card. The fixture's own facts give the counted form, with 5.
  noHelpers.helpers = 0;
  const std::string general =
      "Helper files like previews and camera bookkeeping stay on the card. Every clip and photo "
      "is copied.";
  EXPECT_EQ(VessikHelp::match("what about the lrv files", nullptr), general);
  EXPECT_EQ(VessikHelp::match("what about the lrv files", &noHelpers), general);
  EXPECT_EQ(VessikHelp::match("what about the lrv files", &f),
            "5 helper files stay on the card: previews and bookkeeping your camera rebuilds. "
            "Every clip and photo is copied.");
}

TEST(AgentAsk, ModelAnswersCheckedByTheGuard) {
  const AgentFacts f = planFacts();
  auto brain = scripted();
  VessikAgent agent(brain);
  // The spaces and line feed around the text check that the answer is trimmed before it is
  // returned.
  brain->text = "  They go to Drive A and Drive B.\n";
  AgentAnswer a = agent.ask("Where did my clips go?", f, {});
  EXPECT_EQ(a, (AgentAnswer{"They go to Drive A and Drive B.", AdviceSource::model, {}}));
  EXPECT_EQ(brain->lastNotes.size(), 1u);

  agent.ask("Tell me a joke", f, {});
  // When no note matches, the brain gets 14 notes instead of the single matching one. The number
  // is tied to the help notes, so adding or removing one may mean updating it.
  EXPECT_EQ(brain->lastNotes.size(), 14u);

  // The facts name Drive A and Drive B, so "C" is an unknown name: the whole answer is dropped and
  // the rules' answer returned with the reason.
  brain->text = "They go to Drive C.";
  AgentAnswer b = agent.ask("Where did my clips go?", f, {});
  EXPECT_EQ(b.source, AdviceSource::rules);
  EXPECT_EQ(b.rejected, std::vector<std::string>{"answer: name \"C\" isn't in the facts"});

  brain->error = std::make_exception_ptr(BrainError(BrainError::Code::noModel));
  AgentAnswer c = agent.ask("Where did my clips go?", f, {});
  EXPECT_EQ(c.rejected, std::vector<std::string>{"brain: Ollama has no model installed"});
  // Without facts the model is not asked.
  brain->error = nullptr;
  // The counter keeps adding up over the test, so the check compares it with a snapshot, not with
  // zero.
  const int before = brain->calls;
  agent.ask("Where did my clips go?", std::nullopt, {});
  EXPECT_EQ(brain->calls, before);
}

TEST(AgentReadReply, RulesReadings) {
  const std::vector<std::string> three{"By day", "By camera", "By place"};
  const std::vector<std::string> two{"By day", "By camera"};
  const std::string rulesOne =
      "I didn't catch that. Pick 1 to 1, or tell me which in a few words: 1. By day.";
  struct Case {
    const char* reply;
    std::vector<std::string> options;
    ReplyReading reading;
  };
  // Picks are zero-based while users count from one, so "2" becomes pick 1. The flag tells a sure
  // match from a guess: "by camera" equals a whole option, but "camera" is only part of "Day and
  // camera". A number beyond the list, a word found in two options, or an empty reply gives an
  // unclear reading that lists the choices again.
  const Case cases[] = {
      {"2", three, ReplyReading::pick(1, true)},
      {"2", {"By day"}, ReplyReading::unclear(rulesOne)},
      {"the second one", two, ReplyReading::pick(1, true)},
      {"Yes!", two, ReplyReading::pick(0, true)},
      {"ok, do it", two, ReplyReading::pick(0, true)},
      {"wait", two,
       ReplyReading::unclear("Okay. Which would you rather? 1. By day; 2. By camera.")},
      {"by camera", two, ReplyReading::pick(1, true)},
      {"camera", {"Day and camera", "Place"}, ReplyReading::pick(0, false)},
      {"day",
       {"Day and place", "Day"},
       ReplyReading::unclear(
           "I didn't catch that. Pick 1 to 2, or tell me which in a few words: 1. Day and place; "
           "2. Day.")},
      {"", two,
       ReplyReading::unclear(
           "I didn't catch that. Pick 1 to 2, or tell me which in a few words: 1. By day; 2. By "
           "camera.")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VessikAgent().readReply(c.reply, "How?", c.options, planFacts(), {}), c.reading)
        << c.reply;
  }
}

TEST(AgentReadReply, QuestionsGoToAsk) {
  const std::vector<std::string> two{"By day", "By camera"};
  // Both replies contain the words of an option, yet being questions they must be answered, not
  // taken as a pick.
  for (const char* reply : {"what does by day mean", "by day?"}) {
    auto r = VessikAgent().readReply(reply, "How?", two, planFacts(), {"How should I file them?"});
    EXPECT_TRUE(std::holds_alternative<ReplyReading::Answer>(r.value)) << reply;
  }
}

TEST(AgentReadReply, ModelPicksAreNotSure) {
  const std::vector<std::string> two{"By day", "By camera"};
  auto brain = scripted();
  VessikAgent agent(brain);
  // The brain counts options from one, so 2 becomes pick 1. The pick is marked unsure, because the
  // model inferred it from loose wording.
  brain->reading = {2, std::nullopt};
  EXPECT_EQ(agent.readReply("hmm the latter", "How?", two, planFacts(), {}),
            ReplyReading::pick(1, false));
  // Out of range for two options, so it must turn into an unclear reading and not an index past
  // the end.
  brain->reading = {5, std::nullopt};
  EXPECT_TRUE(std::holds_alternative<ReplyReading::Unclear>(
      agent.readReply("hmm the latter", "How?", two, planFacts(), {}).value));
  brain->reading = {std::nullopt, "Do you mean the date or the camera?"};
  EXPECT_EQ(agent.readReply("hmm", "How?", two, planFacts(), {}),
            ReplyReading::answer({"Do you mean the date or the camera?", AdviceSource::model, {}}));
  // Not a BrainError on purpose: other exception types from a brain must also end in the rules'
  // reading and not reach the caller.
  brain->error = std::make_exception_ptr(std::runtime_error("boom"));
  EXPECT_TRUE(std::holds_alternative<ReplyReading::Unclear>(
      agent.readReply("hmm", "How?", two, planFacts(), {}).value));
}

TEST(AgentReadReply, MeansYes) {
  // Starting with yes isn't enough: the longer sentence adds a request of its own, so it doesn't
  // count as plain consent.
  EXPECT_FALSE(ReplyReading::meansYes("Yes please, go ahead and copy"));
  EXPECT_TRUE(ReplyReading::meansYes("go ahead."));
  EXPECT_TRUE(ReplyReading::meansYes("ok sure"));
  EXPECT_FALSE(ReplyReading::meansYes("no"));
}

}  // namespace
}  // namespace vessik::agent
