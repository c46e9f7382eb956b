/*
 * Runs mirror-plan on two temporary folders and reads the printed plan back through
 * mirrorPlanFromJson, so the checks compare typed values rather than text. Files are matched by
 * content, and the plan lists for each side what it lacks. Failures are checked by exit status and
 * by the message on the error stream.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/json.hpp"
#include "engine/core/sha256.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using namespace vessik::test;

TEST(MirrorPlanTool, PrintsThePlanOfTwoFoldersAsJson) {
  TempDir a;
  TempDir b;
  writeFile(a / "DCIM/IMG_0001.JPG", "photo");
  // Same bytes as IMG_0001.JPG under another folder and name, so neither side counts as missing
  // it.
  writeFile(b / "Renamed/holiday.jpg", "photo");
  writeFile(b / "only-on-b.mov", "a clip only B has");
  writeFile(a / "only-on-a.mov", "another 17 bytes.");  // same size: both are read

  ToolResult quick = runTool("mirror-plan " + shellQuote(a.path().string()) + " " +
                             shellQuote(b.path().string() + "/"));
  ASSERT_EQ(quick.status, 0) << quick.err;
  MirrorPlan plan = mirrorPlanFromJson(json::parse(quick.out));
  // The plan keeps each drive's volume identity as the comparison found it (the system's).
  EXPECT_EQ(plan.a, (Destination{1, a.path().filename().string(), a.path(),
                                 DiskInspector().volumeUUID(a.path())}));
  // The argument ended in a slash, yet the plan holds the path without it.
  EXPECT_EQ(plan.b.url, b.path());
  EXPECT_EQ(plan.missingOnA, (std::vector<MirrorFile>{{"only-on-b.mov", 17, {}}}));
  EXPECT_EQ(plan.missingOnB, (std::vector<MirrorFile>{{"only-on-a.mov", 17, {}}}));

  ToolResult thorough = runTool("mirror-plan --thorough " + shellQuote(a.path().string()) + " " +
                                shellQuote(b.path().string()));
  ASSERT_EQ(thorough.status, 0) << thorough.err;
  // A thorough plan carries the file's SHA-256, which the quick plan above left empty.
  EXPECT_EQ(mirrorPlanFromJson(json::parse(thorough.out)).missingOnA,
            (std::vector<MirrorFile>{{"only-on-b.mov", 17, sha256Hex("a clip only B has")}}));
}

TEST(MirrorPlanTool, AMissingDriveIsReportedByItsName) {
  TempDir a;
  ToolResult r = runTool("mirror-plan " + shellQuote((a / "gone").string()) + " " +
                         shellQuote(a.path().string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("sourceMissing: gone isn't plugged in. Plug it back in and "
                                        "compare again; nothing was lost."));
  EXPECT_EQ(runTool("mirror-plan only-one").status, 2);
}
