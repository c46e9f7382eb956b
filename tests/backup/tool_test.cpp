/*
 * Runs the tool's hash and snapshot commands on small files in temporary folders, and compares the
 * exit status and printed text with digests worked out in the test itself.
 */
#include <gtest/gtest.h>

#include <string>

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

  auto missing = test::runTool("hash " + shellQuote((dir / "missing").string()));
  EXPECT_NE(missing.status, 0);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_NE(test::runTool("hash").status, 0);
}

TEST(Tool, SnapshotPrintsCountAndListingHash) {
  test::TempDir card;
  test::writeFile(card / "DCIM/100MEDIA/CLIP0001.MP4", std::string(512, 'x'));
  // The expected listing entry is path, size and time joined by bars, with the time cut to whole
  // seconds: 99.9 gives 99, not 100.
  test::setModificationTime(card / "DCIM/100MEDIA/CLIP0001.MP4", 99.9);
  test::writeFile(card / ".hidden", "h");
  auto result = test::runTool("snapshot " + shellQuote(card.path().string()));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "{\"count\":1,\"listingHash\":\"" +
                            sha256Hex("DCIM/100MEDIA/CLIP0001.MP4|512|99") + "\"}\n");
}
