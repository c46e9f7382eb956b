/*
 * Checks the mirror plan and the mirror summary as plain values, with no drive or engine involved:
 * totals, one-way narrowing, grouping by folder and JSON in both directions. One filled plan
 * serves the narrowing and JSON tests.
 */
#include "engine/mirror/mirror_plan.hpp"

#include <gtest/gtest.h>

#include "engine/core/json.hpp"
#include "engine/mirror/mirror_summary.hpp"

using namespace vessik;

namespace {

// Every field is filled, and A's values differ from B's, so a field that is dropped or swapped
// between the sides makes a comparison fail.
MirrorPlan planWithBothSidesMissing() {
  MirrorPlan plan;
  plan.a = Destination{1, "Red", "/media/me/Red"};
  plan.b = Destination{2, "Blue", "/media/me/Blue"};
  plan.missingOnA = {{"a.jpg", 10, {}}, {"2024/b.jpg", 20, {}}};
  plan.missingOnB = {{"c.mov", 300, std::string(64, 'c')}};
  plan.filesOnA = 5;
  plan.filesOnB = 6;
  plan.bytesOnA = 1000;
  plan.bytesOnB = 2000;
  plan.skippedOnA = {{"Library", 7}};
  plan.skippedOnB = {{"Trip.photoslibrary", 8}};
  plan.clashesOnA = {"a.jpg"};
  plan.clashesOnB = {"c.mov"};
  return plan;
}

}  // namespace

TEST(MirrorPlan, AnEmptyPlanIsInStepWithNothingMissing) {
  MirrorPlan plan;
  EXPECT_TRUE(plan.isInStep());
  EXPECT_EQ(plan.bytesMissingOnA(), 0);
  EXPECT_EQ(plan.bytesMissingOnB(), 0);
  EXPECT_TRUE(plan.missingFolders(1).empty());
  EXPECT_TRUE(plan.missingFolders(2).empty());
  // Skipped items do not count as missing, so they leave the plan in step.
  plan.skippedOnA = {{"Library", 9}};
  EXPECT_TRUE(plan.isInStep());
}

TEST(MirrorPlan, OneWayEmptiesOnlyTheOtherDirection) {
  const MirrorPlan plan = planWithBothSidesMissing();
  EXPECT_FALSE(plan.isInStep());
  EXPECT_EQ(plan.bytesMissingOnA(), 30);
  EXPECT_EQ(plan.bytesMissingOnB(), 300);

  MirrorPlan toA = plan.oneWay(true);
  // Starting from the whole plan means the counts, sizes and skipped lists must come through
  // unchanged too.
  MirrorPlan expectedToA = plan;
  expectedToA.missingOnB.clear();
  expectedToA.clashesOnB.clear();
  EXPECT_EQ(toA, expectedToA);

  MirrorPlan toB = plan.oneWay(false);
  MirrorPlan expectedToB = plan;
  expectedToB.missingOnA.clear();
  expectedToB.clashesOnA.clear();
  EXPECT_EQ(toB, expectedToB);
}

TEST(MirrorPlan, MissingFoldersGroupByFolderMostFilesFirst) {
  MirrorPlan plan;
  plan.missingOnA = {
      {"a.jpg", 1, {}}, {"2024/b.jpg", 2, {}}, {"2024/c.jpg", 3, {}}, {"2023/d.jpg", 4, {}}};
  // 2024 leads with 2 files and 2 + 3 = 5 bytes. The other two tie at one file and go by name, the
  // drive's top being the empty name, although 2023 holds more bytes.
  EXPECT_EQ(plan.missingFolders(1),
            (std::vector<MissingFolder>{{"2024", 2, 5}, {"", 1, 1}, {"2023", 1, 4}}));

  // Letter case counts, capitals first; a precomposed and a decomposed é are one folder.
  plan.missingOnB = {
      {"b/x", 1, {}}, {"B/x", 1, {}}, {"Caf\xc3\xa9/x", 1, {}}, {"Cafe\xcc\x81/y", 1, {}}};
  const std::vector<MissingFolder> expected{{"Caf\xc3\xa9", 2, 2}, {"B", 1, 1}, {"b", 1, 1}};
  EXPECT_EQ(plan.missingFolders(2), expected);
  // Copy 0 is answered with B's folders, just as 2 is.
  EXPECT_EQ(plan.missingFolders(0), expected);
}

TEST(MirrorPlan, JsonHoldsEveryFieldAndReadsBack) {
  const MirrorPlan plan = planWithBothSidesMissing();
  json::Value value = toJson(plan);
  std::vector<std::string> keys;
  for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
  // Comparing vectors checks the order of the keys as well as their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "missingOnA", "missingOnB", "filesOnA",
                                            "filesOnB", "bytesOnA", "bytesOnB", "skippedOnA",
                                            "skippedOnB", "clashesOnA", "clashesOnB"}));
  EXPECT_EQ(mirrorPlanFromJson(json::parse(json::writePretty(value))), plan);
  // Even a list that may be empty has to be present when a plan is read.
  value.erase("clashesOnB");
  EXPECT_THROW(mirrorPlanFromJson(value), json::DecodeError);
}

TEST(MirrorSummary, CleanMeansNoFailureWhateverWasCopied) {
  MirrorSummary copied{3, 1, 400, {{"DCIM/a.jpg", 2}}};
  EXPECT_FALSE(copied.isClean());
  EXPECT_TRUE(MirrorSummary{}.isClean());
  EXPECT_EQ(mirrorSummaryFromJson(toJson(copied)), copied);
  EXPECT_EQ(json::writeCompact(toJson(copied)),
            R"({"copiedToA":3,"copiedToB":1,"bytesCopied":400,)"
            R"("failed":[{"sourcePath":"DCIM\/a.jpg","copy":2}]})");
  // The two summaries differ in the failed list alone, so equality has to take it into account.
  EXPECT_NE(copied, (MirrorSummary{3, 1, 400, {}}));
}
