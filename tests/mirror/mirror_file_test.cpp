/*
 * Checks that the plan's file and skip records survive JSON both ways: an unknown key is ignored,
 * while a missing size or byte count throws.
 */
#include "engine/mirror/mirror_file.hpp"

#include <gtest/gtest.h>

#include "engine/core/json.hpp"

using namespace vessik;

TEST(MirrorFile, JsonLeavesOutAnAbsentHashAndRequiresSize) {
  MirrorFile plain{"DCIM/a.jpg", 512, std::nullopt};
  // The writer escapes the slash, so raw text must be expected with a backslash before it.
  EXPECT_EQ(json::writeCompact(toJson(plain)), R"({"path":"DCIM\/a.jpg","size":512})");
  EXPECT_EQ(mirrorFileFromJson(json::parse(R"({"path":"a","size":1,"other":2})")),
            (MirrorFile{"a", 1, std::nullopt}));
  MirrorFile hashed{"a", 2, std::string(64, 'f')};
  EXPECT_EQ(mirrorFileFromJson(toJson(hashed)), hashed);
  EXPECT_THROW(mirrorFileFromJson(json::parse(R"({"path":"a"})")), json::DecodeError);

  MirrorSkip skip{"Trip.photoslibrary", 9};
  EXPECT_EQ(json::writeCompact(toJson(skip)), R"({"path":"Trip.photoslibrary","bytes":9})");
  EXPECT_EQ(mirrorSkipFromJson(toJson(skip)), skip);
  EXPECT_THROW(mirrorSkipFromJson(json::parse(R"({"path":"a"})")), json::DecodeError);
}
