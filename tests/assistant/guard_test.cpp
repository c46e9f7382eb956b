/*
 * Feeds the guard text as a model might write it and compares the exact reasons it gives for
 * turning it down. Each test starts from the fixture's facts, changes the few fields that matter
 * and then calls either the full check, which returns the output with rejected fields removed
 * alongside the reasons, or one of the narrower helpers. Reasons from the full check are prefixed
 * with the field they concern, while checkAnswer and checkCounts return the bare reason or
 * nothing. The expected strings are compared whole, so rewording a reason breaks these tests.
 */
#include <gtest/gtest.h>

#include "assistant/agent_guard.hpp"
#include "tests/assistant/facts_fixture.hpp"

namespace vessik::agent {
namespace {

using test::clearFacts;
using test::copyOf;
using test::planFacts;

// Twelve clips, all new, going to one copy whose label itself contains a number. The camera stays
// a Sony, which the spelling cases use.
AgentFacts archiveFacts() {
  AgentFacts f = planFacts();
  f.media = 12;
  f.alreadySafe = 0;
  f.helpers = 0;
  f.copies = {copyOf(1, "Archive 2")};
  return f;
}

std::optional<std::string> whyLineReason(const AgentFacts& facts, const std::string& text) {
  AgentOutput out;
  out.whyLine = text;
  auto [checked, reasons] = AgentGuard::check(out, facts, AgentTask::plan);
  // A field survives exactly when there is no reason against it. Only the why line is filled in,
  // so the reasons can concern nothing else.
  EXPECT_EQ(checked.whyLine.has_value(), reasons.empty()) << text;
  if (reasons.empty()) return std::nullopt;
  return reasons.front();
}

TEST(Guard, WhyLineExamples) {
  const AgentFacts f = archiveFacts();
  // A known name must be written exactly: other case, a hyphen for the space or no space at all is
  // reported as a misspelling, and an unknown name as missing from the facts. Forbidden words are
  // caught in other forms too, so "Cleared" is reported as "clear" and "Moves" as "move". Numbers
  // in reasons show six significant digits, which turns 1234567 into 1.23457e+06. Text of nothing
  // but white space counts as empty.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Carrying 12 clips to Archive 2.", std::nullopt},
      {"carrying 12 clips to Archive 2.", "why line: doesn't start with a capital"},
      {"Carrying 12 clips to archive 2.", "why line: spells Archive 2 as \"archive 2\""},
      {"Carrying 12 clips to Archive-2.", "why line: spells Archive 2 as \"Archive-2\""},
      {"Carrying 12 clips to ARCHIVE2.", "why line: spells Archive 2 as \"ARCHIVE2\""},
      {"Carrying 13 clips to Archive 2.", "why line: number 13 isn't in the facts"},
      {"Carrying 12 clips to Archive 2", "why line: isn't a sentence"},
      {"Your card is clear to use.", "why line: says \"clear\""},
      {"Cleared 12 clips.", "why line: says \"clear\""},
      {"Moves 12 clips to Archive 2.", "why line: says \"move\""},
      {"Carrying 12 clips to Lisbon.", "why line: name \"Lisbon\" isn't in the facts"},
      {"Carrying 12 sony clips.", "why line: spells Sony as \"sony\""},
      {"Carrying 1234567 clips.", "why line: number 1.23457e+06 isn't in the facts"},
      {"   \n ", "why line: empty"},
  };
  for (const auto& [text, reason] : cases) EXPECT_EQ(whyLineReason(f, text), reason) << text;
}

TEST(Guard, CountPhrases) {
  AgentFacts f = planFacts();
  f.verdict = RunVerdict::partial(1, 2);  // copy counts 1 and 2
  // A number is held to the noun it counts or the verb before it. In "One of 3 clips" the 3
  // belongs to the clips and must match, while in "Only 3 of the clips" and "Only 3, clips" the
  // words or the comma between break the phrase and nothing is checked. Words such as "new Sony"
  // may stand between number and noun. "Copied 3 things" fails by its verb alone.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Made 3 copies.", "3 copies doesn't match the facts"},
      {"Found 2 cards.", "2 cards doesn't match the facts"},
      {"Found 1 card.", std::nullopt},
      {"One of 12 clips.", std::nullopt},
      {"One of 3 clips.", "3 clips doesn't match the facts"},
      {"Only 3 of the clips.", std::nullopt},
      {"Only 3, clips.", std::nullopt},
      {"Copied 3 things.", "copied 3 doesn't match the facts"},
      {"Copied 12 new Sony clips.", std::nullopt},
  };
  for (const auto& [text, reason] : cases) {
    // Calls the count rule by itself, so sentences the other rules might refuse can still pass
    // here.
    EXPECT_EQ(AgentGuard::checkCounts(text, AgentGuard::factCounts(f)), reason) << text;
  }
  AgentFacts nothingNew = planFacts();
  // With nothing to copy the number 0 is correct, but the claim to have copied is still refused.
  nothingNew.wouldCopy = 0;
  EXPECT_EQ(AgentGuard::checkAnswer("Copied 0 new clips.", nothingNew),
            "says it copied, but nothing was new");
}

// After a run that stopped short, the guard holds a model to the same account as the rules'
// receipt: what came of the plan's new files, never "nothing new".
TEST(Guard, AShortRunsReceiptCountsThePlansNewFiles) {
  // 54 clips on the card are 40 already safe and 14 planned. wouldCopy is 0, so the 14 can only
  // come from planned.
  AgentFacts f = planFacts();
  f.media = 54;
  f.wouldCopy = 0;
  f.alreadySafe = 40;
  f.planned = 14;
  f.verdict = RunVerdict::notSafe(NotSafeReason::driveLost({1}));
  // 14 is in the facts, but as the number planned, so "0 of 14" passes and "Carried 14 clips"
  // doesn't. 15 appears nowhere and is refused as a number before its role matters.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Carried 0 of 14 clips. 40 already safe.", std::nullopt},
      {"None of the 14 new clips came across.", std::nullopt},
      {"Nothing new to carry. 40 already safe.", "says nothing was new, but 14 were"},
      {"Carried 14 clips.", "carried 14 doesn't match the facts"},
      {"Carried 0 of 15 clips.", "number 15 isn't in the facts"},
  };
  for (const auto& [text, reason] : cases) {
    AgentOutput out;
    out.receiptSummary = text;
    const auto [checked, reasons] = AgentGuard::check(out, f, AgentTask::handBack);
    EXPECT_EQ(reasons, reason ? std::vector<std::string>{"receipt summary: " + *reason}
                              : std::vector<std::string>{})
        << text;
  }
}

TEST(Guard, NumbersAsWritten) {
  // Commas are dropped wherever they stand, so "2,5" reads as 25. Leading zeros and the minus sign
  // don't count, and "1.2.3" is no number at all.
  EXPECT_EQ(AgentGuard::numbers("1,234 and 4.2 and 0001 and 2,5 and 1.2.3 and -7"),
            (std::vector<double>{1234, 4.2, 1, 25, 7}));
  AgentFacts f = planFacts();  // 4.2 GB
  // Compared by value, so 4.20 matches the 4.2 GB made of 4,200,000,000 bytes. "4,2" reads as 42
  // and fails.
  EXPECT_EQ(AgentGuard::checkAnswer("It is 4.20 GB.", f), std::nullopt);
  EXPECT_EQ(AgentGuard::checkAnswer("It is 4,2 GB.", f), "number 42 isn't in the facts");
  // The year is allowed only because the capture date supplies it. Once the date is cleared, the
  // same sentence fails.
  f.firstCapture = test::utc(2024, 3, 3);
  EXPECT_EQ(AgentGuard::checkAnswer("Shot on March 3, 2024.", f), std::nullopt);
  f.firstCapture.reset();
  EXPECT_EQ(AgentGuard::checkAnswer("Shot on March 3, 2024.", f), "number 2024 isn't in the facts");
}

TEST(Guard, NameCandidatesSkipSentenceStarts) {
  // "Done", "Then" and "Next" are capitals that begin a sentence or follow a colon, so they say
  // nothing about being names. Brackets are stripped from a candidate, but a possessive ending
  // stays.
  EXPECT_EQ(AgentGuard::nameCandidates("Done. Then (Archive) and Sony's: Next one"),
            (std::vector<std::string>{"Archive", "Sony's"}));
}

TEST(Guard, FieldsNotAskedFor) {
  // Handing back takes a receipt but no why line. The unwanted field is dropped with a reason and
  // the good one is kept.
  AgentOutput out;
  out.whyLine = "Carrying 12 clips.";
  out.receiptSummary = "Carried 12 clips.";
  auto [handBack, reasons] = AgentGuard::check(out, clearFacts(), AgentTask::handBack);
  EXPECT_FALSE(handBack.whyLine);
  EXPECT_EQ(handBack.receiptSummary, "Carried 12 clips.");
  EXPECT_EQ(reasons, std::vector<std::string>{"why line: not asked for"});

  AgentOutput plan;
  // The whole list is refused with one reason, not one for each suggestion.
  plan.suggestions = {{AgentTool::checkGap, "Check it"}, {AgentTool::showInFinder, "Show"}};
  auto [planChecked, planReasons] = AgentGuard::check(plan, clearFacts(), AgentTask::plan);
  EXPECT_TRUE(planChecked.suggestions.empty());
  EXPECT_EQ(planReasons, std::vector<std::string>{"suggestions: not asked for"});

  AgentOutput explain;
  explain.explanation = "Check the drives.";
  EXPECT_EQ(AgentGuard::check(explain, clearFacts(), AgentTask::escalate).second,
            std::vector<std::string>{"explanation: not asked for"});
  // The same explanation passes once the facts hold a clip gap, so whether one is asked for
  // depends on the facts as well as the task.
  AgentFacts gap = clearFacts();
  gap.clipGaps = {ClipGap{3, 3, 4}};
  EXPECT_TRUE(AgentGuard::check(explain, gap, AgentTask::escalate).second.empty());
}

TEST(Guard, SuggestionsRankedRepeatedAndCut) {
  // A failed file, a clip gap, drift and a single copy together give several tools a ground to be
  // suggested.
  AgentFacts f = clearFacts();
  f.copies = {copyOf(1, "Drive A")};
  f.verdict = RunVerdict::clearCard(1);
  f.failed = {FailedFile{"A.MP4", 1}};
  f.clipGaps = {ClipGap{3, 3, 4}};
  f.drift = AgentFacts::Drift{1, 2, 1};
  AgentOutput out;
  // Of seven suggestions, three fall: the first checkGap for its 99, the second as a repeat even
  // though the first was refused, and catchUpWhenPluggedIn as not available. The four left are
  // ranked by the guard, not by the model's order: retryFailed, fillCopy, addSecondCopy,
  // showInFinder. The limit of 3 then cuts showInFinder.
  out.suggestions = {
      {AgentTool::showInFinder, "Show them"},    {AgentTool::checkGap, "Check the gap 99"},
      {AgentTool::checkGap, "Check the gap"},    {AgentTool::addSecondCopy, "Add a copy"},
      {AgentTool::fillCopy, "Fill it"},          {AgentTool::retryFailed, "Retry"},
      {AgentTool::catchUpWhenPluggedIn, "Later"}};
  auto [checked, reasons] = AgentGuard::check(out, f, AgentTask::handBack);
  EXPECT_EQ(checked.suggestions,
            (std::vector<AgentSuggestion>{{AgentTool::retryFailed, "Retry"},
                                          {AgentTool::fillCopy, "Fill it"},
                                          {AgentTool::addSecondCopy, "Add a copy"}}));
  EXPECT_EQ(reasons,
            (std::vector<std::string>{"suggestion checkGap: number 99 isn't in the facts",
                                      "suggestion checkGap: repeated",
                                      "suggestion catchUpWhenPluggedIn: not available for this run",
                                      "suggestions: more than 3"}));
}

TEST(Guard, AnswersLengthAndSentence) {
  const AgentFacts f = planFacts();
  // 1 + 279 + 1 makes 281 characters, one too many. The next case has 280 and just fits.
  EXPECT_EQ(AgentGuard::checkAnswer("A" + std::string(279, 'a') + ".", f),
            "longer than 280 characters");
  EXPECT_EQ(AgentGuard::checkAnswer("A" + std::string(278, 'a') + ".", f), std::nullopt);
  EXPECT_EQ(AgentGuard::checkAnswer("Here is why:", f), "isn't a sentence");
  // Grapheme clusters, not bytes: 279 accented letters and a full stop are 280 characters.
  std::string accented = "E\u0301";
  // In UTF-8 each accented letter takes 3 bytes, so the whole text is 838 bytes long and would
  // fail a limit counted in bytes.
  for (int i = 0; i < 278; ++i) accented += "e\u0301";
  EXPECT_EQ(AgentGuard::checkAnswer(accented + ".", f), std::nullopt);
}

TEST(Guard, BadInputNeverThrows) {
  AgentFacts f = planFacts();
  // Labels and camera name are full of regular expression syntax, including an unclosed bracket
  // and the \Q and \E quoting marks. They must be matched as plain text, since a pattern built
  // from them raw could be invalid or match the wrong thing.
  f.copies = {copyOf(1, "Dr(ive)+ [A]*"), copyOf(2, "\\Q\\E.*")};
  f.cameraName = "a|b(";
  const std::string huge(1 << 20, 'A');
  // "dr ive a" is still recognised as the first label although its case and punctuation are gone.
  // Bytes that aren't valid UTF-8 are no ground for refusal by themselves.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", "empty"},
      {"\U0001F600 Smile.", "doesn't start with a capital"},
      {"Good \U0001F600 work.", std::nullopt},
      {"Caf\u00e9\u0301 day.", std::nullopt},
      {"Sent to Dr(ive)+ [A]*.", std::nullopt},
      {"Sent to dr ive a.", "spells Dr(ive)+ [A]* as \"dr ive a\""},
      {huge, "longer than 280 characters"},
      {std::string("Bad \xff\xfe bytes."), std::nullopt},
  };
  for (const auto& [text, reason] : cases) {
    // The comparison sits inside the no-throw check, so an exception is reported for its case and
    // the loop goes on. Only 40 bytes of the text are printed, as one case is a megabyte long.
    EXPECT_NO_THROW(EXPECT_EQ(AgentGuard::checkAnswer(text, f), reason) << text.substr(0, 40));
  }
}

}  // namespace
}  // namespace vessik::agent
