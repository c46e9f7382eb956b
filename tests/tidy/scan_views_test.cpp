/*
 * Checks the views worked out from a scan: the scan as a plan leaves it, the same scan under new
 * paths, its files grouped by folder, and its days counted per folder. Scans and plans are built
 * by hand, with no file on disk. The groups after a plan can be reached in two ways, directly from
 * scan and plan or by grouping the scan that the plan leaves, and both must agree. Day counts rest
 * on day numbers, which must split dates in the same way as the readable day keys do.
 */
#include "engine/tidy/scan_views.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

using test::may3;
using test::tidyFile;

// Keeps the order of the scan, so a comparison with a literal list checks the sorting as well as
// the names.
std::vector<std::string> rels(const TidyScan& scan) {
  std::vector<std::string> out;
  for (const auto& f : scan.files) out.push_back(f.rel);
  return out;
}

TidyMove step(std::string from, std::string to) {
  TidyMove m;
  m.from = std::move(from);
  m.to = std::move(to);
  return m;
}

/// Each group as its folder and its files' dates, sorted: what the groups of the scan as a plan
/// leaves it and the groups made from the plan directly must share (names differ: the direct
/// groups point at the files under their names before the plan).
std::vector<std::pair<std::string, std::vector<std::string>>> shapeOf(
    const std::vector<Tidy::FolderGroup>& groups) {
  std::vector<std::pair<std::string, std::vector<std::string>>> shape;
  for (const auto& group : groups) {
    std::vector<std::string> files;
    for (const TidyFile* file : group.files)
      files.push_back(file->date ? std::to_string(file->date->secondsSince1970) : "-");
    // The numbers are sorted as text, which is not order of time; that is enough here, since both
    // sides of a comparison go through the same sort.
    std::sort(files.begin(), files.end());
    shape.emplace_back(group.folder, std::move(files));
  }
  return shape;
}

TEST(ScanViews, AfterAPlanOnlyWhatItMovesOrFindsThereRemains) {
  TidyScan scan;
  scan.root = "/data/Photos";
  scan.files = {tidyFile("z.jpg", 1, may3()), tidyFile("b.jpg"), tidyFile("2024/a.jpg"),
                tidyFile("dup.jpg")};
  scan.skipped = {TidySkip{"x", TidySkipReason::empty, 0, {}}};
  TidyPlan plan;
  plan.target = "/data/Photos";
  plan.mode = TidyMode::inPlace;
  // z.jpg has two steps and dup.jpg has none. The first step decides where z.jpg ends up, and a
  // file that is neither moved nor listed in alreadyThere drops out of the result.
  plan.moves = {step("z.jpg", "2024/z.jpg"), step("z.jpg", "other/z.jpg"), step("b.jpg", "B.jpg")};
  plan.alreadyThere = {"2024/a.jpg"};
  plan.foldersAfter = 2;
  auto after = Tidy::afterPlan(scan, plan);
  // The result is sorted by its new paths in byte order, so the digits of 2024 come before the
  // capital B.
  EXPECT_EQ(rels(after), (std::vector<std::string>{"2024/a.jpg", "2024/z.jpg", "B.jpg"}));
  EXPECT_EQ(after.files[1].date, may3());
  EXPECT_EQ(after.folders, 2);
  EXPECT_TRUE(after.skipped.empty());
  EXPECT_EQ(shapeOf(Tidy::folderGroupsAfterPlan(scan, plan)), shapeOf(Tidy::folderGroups(after)));
  // 2024 holds a.jpg and z.jpg, and B.jpg stands alone, which makes two groups.
  EXPECT_EQ(shapeOf(Tidy::folderGroupsAfterPlan(scan, plan)).size(), 2u);

  plan.mode = TidyMode::copy;
  plan.target = "/data/Out";
  after = Tidy::afterPlan(scan, plan);
  // With a copy to another target, 2024/a.jpg is no longer part of the result although
  // alreadyThere still names it.
  EXPECT_EQ(rels(after), (std::vector<std::string>{"2024/z.jpg", "B.jpg"}));
  EXPECT_EQ(after.root, plan.target);
  EXPECT_EQ(shapeOf(Tidy::folderGroupsAfterPlan(scan, plan)), shapeOf(Tidy::folderGroups(after)));

  EXPECT_TRUE(Tidy::afterPlan(scan, TidyPlan{}).files.empty());
  EXPECT_TRUE(Tidy::folderGroupsAfterPlan(scan, TidyPlan{}).empty());
}

TEST(ScanViews, RemappingAndGroupingKeepEverythingElse) {
  TidyScan scan;
  scan.files = {tidyFile("2025/c.jpg"), tidyFile("b.jpg"), tidyFile("2024/2024-03/d.jpg"),
                tidyFile("2024/a.jpg"), tidyFile("a.jpg")};
  scan.skipped = {TidySkip{"x", TidySkipReason::empty, 0, {}}};
  scan.folders = 3;
  auto same = Tidy::remapped(scan, {});
  // Even an empty map gives a sorted scan: 2024/2024-03/d.jpg comes before 2024/a.jpg because the
  // character 2 sorts before a.
  EXPECT_EQ(rels(same), (std::vector<std::string>{"2024/2024-03/d.jpg", "2024/a.jpg", "2025/c.jpg",
                                                  "a.jpg", "b.jpg"}));
  EXPECT_EQ(same.skipped, scan.skipped);
  EXPECT_EQ(same.folders, 3);
  auto moved = Tidy::remapped(scan, {{"b.jpg", "2023/b.jpg"}});
  EXPECT_EQ(moved.files[0].rel, "2023/b.jpg");

  auto groups = Tidy::folderGroups(scan);
  std::vector<std::string> folders;
  for (const auto& g : groups) folders.push_back(g.folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"", "2024", "2024/2024-03", "2025"}));
  // Grouping sorts the folders but not the files in them: b.jpg comes before a.jpg in scan.files
  // and stays first.
  EXPECT_EQ(groups[0].files[0]->rel, "b.jpg");  // scan order inside a group
}

TEST(ScanViews, AFolderIsWorthSplittingByItsFilesAndDays) {
  // The remainder i % days spreads the files evenly over the wanted number of days. The file in
  // f/sub lies 50 days later and must add neither a file nor a day to f.
  auto folderOf = [](int files, int days) {
    TidyScan scan;
    for (int i = 0; i < files; ++i) {
      scan.files.push_back(tidyFile("f/" + std::to_string(i), 1, may3(i % days)));
    }
    scan.files.push_back(tidyFile("f/sub/deeper.jpg", 1, may3(50)));
    return Tidy::days(scan, "f", "UTC");
  };
  // The cases sit on both sides of the limits. 300 files are enough on a single day, while 299
  // over two days are not; 60 files are enough from three days on, while 60 over two days or 59
  // over ten are not.
  EXPECT_EQ(folderOf(300, 1), (Tidy::FolderDays{300, 1, true}));
  EXPECT_FALSE(folderOf(299, 2).worthSplitting);
  EXPECT_TRUE(folderOf(60, 3).worthSplitting);
  EXPECT_FALSE(folderOf(60, 2).worthSplitting);
  EXPECT_FALSE(folderOf(59, 10).worthSplitting);

  TidyScan midnight;
  midnight.files = {tidyFile("a", 1, Date{1714780200.0}),   // 2024-05-03 23:50 UTC
                    tidyFile("b", 1, Date{1714781400.0})};  // 2024-05-04 00:10 UTC
  // The two dates are 20 minutes apart across midnight in UTC. New York is four hours behind in
  // May, so there they fall at 19:50 and 20:10 on the same day.
  EXPECT_EQ(Tidy::days(midnight, "", "UTC").days, 2);
  EXPECT_EQ(Tidy::days(midnight, "", "America/New_York").days, 1);
  // This moment is exactly midnight, which belongs to the day that begins.
  EXPECT_EQ(Tidy::dayKey(Date{1709769600.0}, "UTC"), "2024-03-07");
}

// Days are counted by day number; two dates share one exactly when their day keys match, in
// zones with daylight saving, quarter hours, old local mean times and none at all.
TEST(ScanViews, DayNumbersMatchDayKeys) {
  // The last row tests rounding below zero: in UTC, -1 falls on the day before 0 and -86401 on the
  // day before that. Division that cuts toward zero would put -1 on the same day as 0.
  const std::vector<double> dates = {
      1711846800,  1711850400,  1711854000,  1711872000,  // around Europe's spring change, 2024
      1730595600,  1730599200,  1730602800,  1730620800,  // around America's autumn change, 2024
      1714780200,  1714781400,  1714753800,  1714754700,  // midnights in UTC and at +05:45
      -1893456000, -1893450000, -1893441000,              // 1910, local mean times
      0,           86399,       86400,       -1,         -86401};
  for (const char* zone : {"UTC", "Europe/Amsterdam", "America/New_York", "Asia/Kathmandu",
                           "Australia/Lord_Howe", "Pacific/Chatham", "Nowhere/Unknown", ""}) {
    for (double a : dates) {
      for (double b : dates) {
        // Compares whether the pair agrees and not the numbers themselves, so the day numbers may
        // count from any starting day. A zone name that doesn't exist must still treat keys and
        // numbers alike.
        const bool sameKey = Tidy::dayKey(Date{a}, zone) == Tidy::dayKey(Date{b}, zone);
        const bool sameNumber = Tidy::dayNumber(Date{a}, zone) == Tidy::dayNumber(Date{b}, zone);
        EXPECT_EQ(sameKey, sameNumber) << zone << " " << a << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace vessik
