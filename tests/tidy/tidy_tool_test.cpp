/*
 * Runs the tidy commands of the command-line tool on small trees in a temporary folder and checks
 * exit status, printed JSON and the files left on disk. The first test scans and plans; the second
 * applies in place, where progress lines come before a closing summary, then undoes it; the third
 * sorts a single folder by type. Steps in a test share one tree, so a later command works on what
 * an earlier one left. The tests expect status 1 for a request that fails and 2 for missing or
 * clashing options.
 */
#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace vessik {
namespace {

using test::runTool;
using test::shellQuote;
using test::TempDir;
using test::writeFile;

TEST(TidyTool, ScanAndPlanPrintJson) {
  TempDir dir;
  // The two photos hold the same bytes, so the scan keeps one of them and the clip, 2 files, and
  // reports the other photo as a duplicate.
  writeFile(dir / "Photos/a/x.jpg", "same");
  writeFile(dir / "Photos/b/x.jpg", "same");
  writeFile(dir / "Photos/GX010001.MP4", "clip");
  std::string folder = shellQuote((dir / "Photos").string());

  auto scan = runTool("tidy-scan " + folder);
  ASSERT_EQ(scan.status, 0) << scan.err;
  auto scanJson = test::jsonLines(scan.out).at(0);
  EXPECT_EQ(scanJson["files"].size(), 2u);
  EXPECT_EQ(scanJson["skipped"][0]["reason"], "duplicate");

  auto plan = runTool("tidy-plan " + folder + " --by camera --undated fileDate");
  ASSERT_EQ(plan.status, 0) << plan.err;
  auto planJson = test::jsonLines(plan.out).at(0);
  EXPECT_EQ(planJson["mode"], "copy");
  // With no --target the plan names a sibling folder, "Photos tidied", written as a file URL in
  // which the space is %20.
  EXPECT_EQ(planJson["target"], "file://" + (dir / "Photos%20tidied").string());
  EXPECT_EQ(planJson["moves"].size(), 2u);
  // rfind from position 0 can match only at the start, so a result of 0 means the path begins with
  // GoPro/.
  EXPECT_EQ(planJson["moves"][0]["to"].get<std::string>().rfind("GoPro/", 0), 0u);

  auto target =
      runTool("tidy-plan " + folder + " --by date --target " + shellQuote((dir / "Out").string()));
  ASSERT_EQ(target.status, 0) << target.err;
  EXPECT_EQ(test::jsonLines(target.out).at(0)["moves"][1]["to"], "Undated/x.jpg");

  auto missing = runTool("tidy-scan " + shellQuote((dir / "nothing").string()));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(test::jsonLines(missing.out).at(0)["streamError"]["code"], "sourceMissing");
  EXPECT_EQ(runTool("tidy-plan " + folder + " --by colour").status, 1);
  EXPECT_EQ(runTool("tidy-plan " + folder).status, 2);
}

}  // namespace
}  // namespace vessik

namespace vessik {
namespace {

TEST(TidyTool, ApplyInPlaceAndUndoRoundTrip) {
  test::TempDir dir;
  test::writeFile(dir / "Photos/a/GX010001.MP4", "clip");
  test::writeFile(dir / "Photos/b/DSC_1.JPG", "photo");
  // This is 2024-05-03 10:15 UTC; DSC_1.JPG keeps the time at which the test wrote it.
  test::setModificationTime(dir / "Photos/a/GX010001.MP4", 1714731300.0);
  std::string before = test::treeHash(dir / "Photos");
  std::string folder = test::shellQuote((dir / "Photos").string());

  auto applied = test::runTool("tidy-apply " + folder + " --by date --in-place --undated fileDate");
  ASSERT_EQ(applied.status, 0) << applied.err << applied.out;
  auto lines = test::jsonLines(applied.out);
  auto summary = lines.back()["summary"];
  EXPECT_EQ(summary["placed"], 2);
  EXPECT_EQ(summary["mode"], "inPlace");
  EXPECT_TRUE(lines.front().contains("progress"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Photos/vessik-moves.json"));

  auto undone = test::runTool("tidy-undo " + folder);
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(test::jsonLines(undone.out).at(0)["placed"], 2);
  // The moves record was not there when the first hash was taken, so it has to go before the trees
  // are compared. With it gone, the second undo has nothing to reverse.
  std::filesystem::remove(dir / "Photos/vessik-moves.json");
  EXPECT_EQ(test::treeHash(dir / "Photos"), before);

  auto nothing = test::runTool("tidy-undo " + folder);
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(test::jsonLines(nothing.out).at(0)["streamError"]["message"],
            "There's nothing to undo here.");
  EXPECT_EQ(test::runTool("tidy-apply " + folder + " --by date").status, 2);
}

}  // namespace
}  // namespace vessik

namespace vessik {
namespace {

TEST(TidyTool, RefinesOneFolderInPlace) {
  test::TempDir dir;
  test::writeFile(dir / "Trip/a.jpg", "a");
  test::writeFile(dir / "Trip/b.mp4", "bb");
  test::writeFile(dir / "Trip/Sub/c.mp4", "ccc");
  std::string folder = test::shellQuote((dir / "Trip").string());
  auto refined = test::runTool("tidy-apply " + folder + " --refine type --in-place");
  ASSERT_EQ(refined.status, 0) << refined.err << refined.out;
  // The count of 2 is a.jpg and b.mp4; c.mp4 lies in a subfolder, which a refine without --folder
  // leaves alone.
  EXPECT_EQ(test::jsonLines(refined.out).back()["summary"]["placed"], 2);
  EXPECT_TRUE(std::filesystem::exists(dir / "Trip/Photos/a.jpg"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Trip/Videos/b.mp4"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Trip/Sub/c.mp4"));
  auto sub = test::runTool("tidy-apply " + folder + " --refine type --in-place --folder Sub");
  ASSERT_EQ(sub.status, 0) << sub.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "Trip/Sub/Videos/c.mp4"));
  EXPECT_EQ(test::runTool("tidy-apply " + folder + " --refine type --copy-to x").status, 2);
  EXPECT_EQ(test::runTool("tidy-apply " + folder + " --refine colour --in-place").status, 1);
}

}  // namespace
}  // namespace vessik
