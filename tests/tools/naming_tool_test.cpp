/*
 * Checks the small naming commands of the tool by their output: folder patterns, file kinds,
 * number gaps, camera names and job ids.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/test_support.hpp"

using vessik::test::runTool;
using vessik::test::runToolOk;

TEST(NamingTool, FolderRendersAPatternInTheGivenZoneAndLocale) {
  // 23:30 UTC is 01:30 on 4 May in Paris, hence day 04. The slash inside the camera name becomes a
  // dash, so it adds no folder level, and the empty tag leaves no trailing space.
  auto result = runTool(
      "folder --pattern '{yyyy}/{dd} {monthLocal} {tag}/{camera}' --date 2024-05-03T23:30:00Z "
      "--tz Europe/Paris --locale fr --camera 'A7/IV' --tag ''");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2024/04 Mai/A7-IV\n");
  EXPECT_EQ(runToolOk("folder --pattern '{place}' --date 2024-05-03T10:00:00Z --tz=UTC").out,
            "No location\n");
  EXPECT_EQ(runTool("folder --pattern '{yyyy}' --date yesterday").status, 2);
  EXPECT_EQ(runTool("folder --date 2024-05-03T10:00:00Z").status, 2);
  EXPECT_EQ(runTool("folder --pattern x --date 2024-05-03T10:00:00Z --bogus 1").status, 2);
}

TEST(NamingTool, KindGapsCameraNameAndJobId) {
  EXPECT_EQ(runToolOk("kind --preset gopro DCIM/100GOPRO/GX010042.LRV").out, "helper\n");
  EXPECT_EQ(runToolOk("kind --preset gopro MISC/x.mp4").out, "ignored\n");
  EXPECT_EQ(runToolOk("kind --preset sony VERSION.TXT").out, "junk\n");
  EXPECT_EQ(runTool("kind --preset nope A.JPG").status, 2);
  // GX010045 and GX020045 share the number 0045, so the run goes from 45 to 48 and lacks 46 and
  // 47.
  EXPECT_EQ(runToolOk("gaps --preset gopro GX010045.MP4 GX020045.MP4 GX010048.MP4").out,
            "[{\"first\":46,\"last\":47,\"digits\":4}]\n");
  EXPECT_EQ(runToolOk("gaps --preset iphone IMG_0001.JPG IMG_0009.JPG").out, "[]\n");
  // The brand appears in both arguments but once in the result.
  EXPECT_EQ(runToolOk("camera-name 'NIKON CORPORATION' 'NIKON Z 6_2'").out, "Nikon Z 6_2\n");
  EXPECT_EQ(runToolOk("camera-name Kodak 'KODAK PIXPRO'").out, "Camera Pixpro\n");
  EXPECT_EQ(runToolOk("camera-name '' 'PowerShot G7 X' --preset canon").out,
            "Canon PowerShot G7 X\n");
  auto id = runToolOk("jobid");
  EXPECT_TRUE(std::regex_match(id.out, std::regex("[0-9]{8}-[0-9]{6}-[0-9a-f]{8}\n"))) << id.out;
}
