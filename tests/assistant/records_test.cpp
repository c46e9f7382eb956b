/*
 * Pins the plain values that surround a brain: which tools a run's facts allow, how lists, counts,
 * sizes and dates are worded, and how facts and output travel through JSON. Most tests start from
 * planFacts(), a run with no verdict yet, or clearFacts(), one that ended clear, and change only
 * the fields under test. No brain or server is involved, and no test depends on another.
 */
#include <gtest/gtest.h>

#include "assistant/agent_records.hpp"
#include "assistant/agent_words.hpp"
#include "engine/core/json.hpp"
#include "tests/assistant/facts_fixture.hpp"

namespace vessik::agent {
namespace {

using test::clearFacts;
using test::copyOf;
using test::planFacts;

// The verdict is the gate: failures and gaps allow no tool until the run has one.
TEST(AgentTools, NoVerdictAllowsNothingEvenWithFailuresAndGaps) {
  AgentFacts f = planFacts();
  f.failed = {FailedFile{"DCIM/A001.MP4", 1}};
  f.clipGaps = {ClipGap{3, 4, 4}};
  EXPECT_TRUE(availableTools(f).empty());
}

// The facts are built by copying the one before and changing a field, so neighbouring rows show
// what that field alone decides.
TEST(AgentTools, WhatEachRunAllows) {
  using T = AgentTool;
  struct Case {
    const char* name;
    AgentFacts facts;
    std::set<AgentTool> tools;
  };
  AgentFacts streak3 = clearFacts();
  streak3.copies = {copyOf(1, "Drive A")};
  streak3.verdict = RunVerdict::clearCard(1);
  streak3.remembered = true;
  streak3.cleanStreak = 3;
  // Two clean runs are one short: at 3 turnOnAutopilot is offered, at 2 it is gone and the other
  // tools stay.
  AgentFacts streak2 = streak3;
  streak2.cleanStreak = 2;
  AgentFacts onAutopilot = streak3;
  onAutopilot.autopilot = true;
  // With every copy unplugged there is nothing to show, so showInFinder drops out. Plugging in one
  // copy, as in partialHalf, brings it back.
  AgentFacts partialAway = planFacts();
  partialAway.verdict = RunVerdict::partial(0, 2);
  partialAway.copies = {copyOf(1, "Drive A", false), copyOf(2, "Drive B", false)};
  AgentFacts partialHalf = partialAway;
  partialHalf.copies[0].pluggedIn = true;
  AgentFacts notSafe = planFacts();
  notSafe.verdict = RunVerdict::notSafe(NotSafeReason::mismatch({FailedFile{"A.MP4", 2}}));
  notSafe.failed = {FailedFile{"A.MP4", 2}};
  notSafe.clipGaps = {ClipGap{7, 7, 4}};
  // This drift counts zero missing files, and fillCopy is not expected; the drift of 4 in the next
  // facts does bring it in.
  notSafe.drift = AgentFacts::Drift{1, 2, 0};
  AgentFacts drifted = clearFacts();
  drifted.drift = AgentFacts::Drift{1, 2, 4};

  const Case cases[] = {
      {"clear, one copy, streak 3",
       streak3,
       {T::turnOnAutopilot, T::addSecondCopy, T::showInFinder}},
      {"clear, streak 2", streak2, {T::addSecondCopy, T::showInFinder}},
      {"already on autopilot", onAutopilot, {T::addSecondCopy, T::showInFinder}},
      {"partial, all unplugged", partialAway, {T::catchUpWhenPluggedIn}},
      {"partial, one plugged", partialHalf, {T::catchUpWhenPluggedIn, T::showInFinder}},
      {"not safe with failure and gap", notSafe, {T::retryFailed, T::checkGap, T::showInFinder}},
      {"clear with drift", drifted, {T::fillCopy, T::showInFinder}},
  };
  // Sets are compared, so order plays no part here; the next test covers it.
  for (const auto& c : cases) EXPECT_EQ(availableTools(c.facts), c.tools) << c.name;
}

// The sorted names fix both the priority order and the exact spelling of each raw name. Reading a
// raw name is case-sensitive: "CheckGap" finds no tool.
TEST(AgentTools, PriorityOrderAndRawValues) {
  std::vector<AgentTool> tools(std::begin(allAgentTools), std::end(allAgentTools));
  std::stable_sort(tools.begin(), tools.end(),
                   [](AgentTool a, AgentTool b) { return priority(a) < priority(b); });
  std::vector<std::string> names;
  for (AgentTool t : tools) names.emplace_back(rawValue(t));
  EXPECT_EQ(names,
            (std::vector<std::string>{"retryFailed", "catchUpWhenPluggedIn", "fillCopy", "checkGap",
                                      "turnOnAutopilot", "addSecondCopy", "showInFinder"}));
  EXPECT_EQ(agentToolFromRaw("checkGap"), AgentTool::checkGap);
  EXPECT_FALSE(agentToolFromRaw("CheckGap"));
}

// There is no comma before "and", and an empty list gives an empty string.
TEST(AgentWords, Lists) {
  EXPECT_EQ(AgentWords::list({}), "");
  EXPECT_EQ(AgentWords::list({"a"}), "a");
  EXPECT_EQ(AgentWords::list({"a", "b"}), "a and b");
  EXPECT_EQ(AgentWords::list({"a", "b", "c", "d"}), "a, b, c and d");
}

TEST(AgentWords, Counts) {
  EXPECT_EQ(AgentWords::count(1, "clip"), "1 clip");
  EXPECT_EQ(AgentWords::count(0, "clip"), "0 clips");
  EXPECT_EQ(AgentWords::count(3, "take"), "3 takes");
}

// Units are decimal, and the unit is chosen before rounding. 999,999 bytes are 999.999 KB, which
// rounds to "1000 KB" instead of moving up to MB. Values below 10 keep one decimal and larger ones
// none, so 9,960 bytes give "10.0 KB" but 10,000 give "10 KB". PB is the last step: the largest
// row stays at 2000 PB. Plain bytes have no singular form.
TEST(AgentWords, Sizes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 bytes"},
      {999, "999 bytes"},
      {1000, "1.0 KB"},
      {1500, "1.5 KB"},
      {9960, "10.0 KB"},
      {10000, "10 KB"},
      {999999, "1000 KB"},
      {1'500'000, "1.5 MB"},
      {999'600'000, "1000 MB"},
      {4'200'000'000, "4.2 GB"},
      {42'000'000'000, "42 GB"},
      {2'000'000'000'000'000'000, "2000 PB"},
  };
  for (auto [bytes, text] : cases) EXPECT_EQ(AgentWords::size(bytes), text) << bytes;
}

// The last argument is a minimum width: 7 becomes "0007", while 12345 keeps its five digits. When
// both ends are equal, a single number is written.
TEST(AgentWords, ClipRangesAndDates) {
  EXPECT_EQ(AgentWords::clipRange(7, 7, 4), "0007");
  EXPECT_EQ(AgentWords::clipRange(12, 15, 4), "0012 to 0015");
  EXPECT_EQ(AgentWords::clipRange(12345, 12346, 4), "12345 to 12346");
  EXPECT_EQ(AgentWords::day(test::utc(2024, 3, 4)), "Mar 4");
  EXPECT_EQ(AgentWords::month(test::utc(2024, 3, 4)), "Mar 2024");
}

// An unset optional leaves its key out altogether instead of writing null, and reading takes the
// missing key back as unset.
TEST(AgentFactsJson, OptionalFieldsLeftOutAndRoundTrip) {
  AgentFacts f = planFacts();
  json::Value v = toJson(f);
  for (const char* key : {"firstCapture", "lastCapture", "drift", "verdict", "place", "planned"}) {
    EXPECT_FALSE(v.contains(key)) << key;
  }
  EXPECT_FALSE(v["copies"][0].contains("freeBytes"));
  EXPECT_EQ(agentFactsFromJson(v), f);

  // Sets each of the optional fields and goes through text as well, so the writer and the parser
  // must preserve them too.
  AgentFacts full = clearFacts();
  full.firstCapture = test::utc(2024, 3, 3);
  full.lastCapture = test::utc(2024, 3, 5);
  full.drift = AgentFacts::Drift{1, 2, 3};
  full.verdict = RunVerdict::notSafe(NotSafeReason::driveLost({2}));
  full.failed = {FailedFile{"DCIM/C0001.MP4", 2}};
  full.clipGaps = {ClipGap{3, 5, 4}};
  full.copies[0].freeBytes = 123;
  full.place = "Lisbon";
  full.planned = 14;
  full.phone = true;
  full.footage = "item";
  EXPECT_EQ(toJson(full)["planned"], 14);
  EXPECT_EQ(agentFactsFromJson(json::parse(json::writePretty(toJson(full)))), full);
}

// The defaults belong to a newly made AgentFacts, not to reading. A missing footage key throws,
// although the field itself starts as "clip".
TEST(AgentFactsJson, DefaultsAndStrictKeys) {
  AgentFacts f;
  EXPECT_EQ(f.footage, "clip");
  EXPECT_FALSE(f.phone);
  EXPECT_FALSE(f.place);
  json::Value v = toJson(planFacts());
  for (const char* key : {"footage", "phone", "copies", "media"}) {
    // Erases from a fresh copy each time, so exactly one key is missing per pass.
    json::Value missing = v;
    missing.erase(key);
    EXPECT_THROW(agentFactsFromJson(missing), json::DecodeError) << key;
  }
  json::Value wrong = v;
  // A number given as text is refused, not converted.
  wrong["media"] = "40";
  EXPECT_THROW(agentFactsFromJson(wrong), json::DecodeError);
}

// Both sides hold the same two copies; swapping them is enough to make the facts differ.
TEST(AgentFactsEquality, OrderOfCopiesMattersAbsentFreeBytesEqual) {
  AgentFacts a = planFacts();
  AgentFacts b = a;
  EXPECT_EQ(a, b);
  std::swap(b.copies[0], b.copies[1]);
  EXPECT_NE(a, b);
}

// The notes on what was rejected are part of equality, so two results with the same words and
// source can still differ.
TEST(AgentRecords, AdviceDiffersByRejectedAlone) {
  AgentAdvice a{AgentOutput{}, AdviceSource::rules, {}};
  AgentAdvice b = a;
  b.rejected = {"why line: empty"};
  EXPECT_NE(a, b);
  AgentAnswer x{"Hi.", AdviceSource::model, {}};
  AgentAnswer y = x;
  y.rejected = {"answer: empty"};
  EXPECT_NE(x, y);
}

// The two kinds of absence differ: a missing text is fine, a missing suggestions key throws. One
// unknown tool name also fails the whole read; the entry is not skipped.
TEST(AgentOutputJson, AbsentTextsLeftOutSuggestionsRequired) {
  AgentOutput o;
  o.tag = "Lisbon, Mar 2024";
  o.suggestions = {{AgentTool::checkGap, "Check gap 0003"}};
  json::Value v = toJson(o);
  EXPECT_FALSE(v.contains("whyLine"));
  EXPECT_EQ(agentOutputFromJson(v), o);
  v.erase("suggestions");
  EXPECT_THROW(agentOutputFromJson(v), json::DecodeError);
  EXPECT_THROW(agentOutputFromJson(json::parse(R"({"suggestions":[{"tool":"nope","label":"x"}]})")),
               json::DecodeError);
}

}  // namespace
}  // namespace vessik::agent
