/*
 * Runs the tool's hash, snapshot and manifest commands on small temporary folders and compares
 * what they print, to the byte, with values worked out through the engine's own functions or
 * written out here.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/backup/store/manifest.hpp"
#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using test::shellQuote;

TEST(Tool, HashPrintsTheFileDigest) {
  test::TempDir dir;
  test::writeFile(dir / "clip.mov", "abc");
  auto result = test::runTool("hash " + shellQuote((dir / "clip.mov").string()));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, sha256Hex("abc") + "\n");

  // A file that cannot be found and a missing argument both fail, and the former prints nothing
  // that could pass for a digest.
  auto missing = test::runTool("hash " + shellQuote((dir / "missing").string()));
  EXPECT_NE(missing.status, 0);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_NE(test::runTool("hash").status, 0);
}

TEST(Tool, SnapshotPrintsCountAndListingHash) {
  test::TempDir card;
  test::writeFile(card / "DCIM/100MEDIA/CLIP0001.MP4", std::string(512, 'x'));
  // The fraction is dropped, not rounded: 99.9 appears as 99 in the hashed line "path|size|time".
  // The hidden file is left out, so the count is 1.
  test::setModificationTime(card / "DCIM/100MEDIA/CLIP0001.MP4", 99.9);
  test::writeFile(card / ".hidden", "h");
  auto result = test::runTool("snapshot " + shellQuote(card.path().string()));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "{\"count\":1,\"listingHash\":\"" +
                            sha256Hex("DCIM/100MEDIA/CLIP0001.MP4|512|99") + "\"}\n");
}

TEST(Tool, ManifestPrintsTheLoadedManifest) {
  test::TempDir dir;
  ManifestEntry e;
  e.sha256 = "ab";
  e.path = "2024/A.JPG";
  e.size = 3;
  e.camera = "Cam";
  e.runId = "r";
  e.originalName = "A.JPG";
  Manifest::appendEntries({e}, dir / "copy");
  auto result = test::runTool("manifest " + shellQuote((dir / "copy").string()));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, test::readFile(dir / "copy/vessik-manifest.json") + "\n");

  test::writeFile(dir / "broken/vessik-manifest.json", "{");
  // Unlike hash, a damaged or absent manifest is no failure: both print an empty one with status
  // 0.
  for (const char* folder : {"broken", "missing"}) {
    auto empty = test::runTool("manifest " + shellQuote((dir / folder).string()));
    EXPECT_EQ(empty.status, 0) << folder;
    EXPECT_EQ(empty.out, "{\n  \"entries\" : [],\n  \"version\" : 1\n}\n") << folder;
  }
}
