/*
 * Checks the short record of a card's content: a count of visible files and a hash over one line
 * per file, made of path, size and whole seconds of modification time. Tests build a card, take
 * its snapshot and compare it with lines written by hand, passed through fromLines or hashed
 * directly. Two snapshots differ when a name, a size, a second or the set of visible files does.
 */
#include "engine/backup/store/card_snapshot.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {
const std::string emptyHash = sha256Hex("");
}

TEST(CardSnapshot, OneFileGivesOneLineWithoutALineFeed) {
  test::TempDir card;
  test::writeFile(card / "DCIM/100MEDIA/CLIP0001.MP4", std::string(512, 'x'));
  test::setModificationTime(card / "DCIM/100MEDIA/CLIP0001.MP4", 99.9);
  // The time 99.9 is cut to 99, not rounded to 100. The length is 26 for the path, 3 for the size,
  // 2 for the time and 2 for the bars, which makes 33.
  const std::string line = "DCIM/100MEDIA/CLIP0001.MP4|512|99";
  ASSERT_EQ(line.size(), 33u);
  CardSnapshot snapshot = CardSnapshot::take(card.path());
  EXPECT_EQ(snapshot.count, 1);
  EXPECT_EQ(snapshot.listingHash, sha256Hex(line));
}

TEST(CardSnapshot, LinesAreInPlainStringOrder) {
  test::TempDir card;
  for (const char* rel : {"b.jpg", "a/x.jpg", "A.jpg", "e\xcc\x81.jpg", "f.jpg"}) {
    test::writeFile(card / rel, "1");
    // All files share one size and time, so the paths alone decide the order.
    test::setModificationTime(card / rel, 7);
  }
  // "é" written decomposed sorts by its composed form, after "f".
  std::vector<std::string> lines = {"A.jpg|1|7", "a/x.jpg|1|7", "b.jpg|1|7", "f.jpg|1|7",
                                    "e\xcc\x81.jpg|1|7"};
  // fromLines does not sort, so the hashes agree only if take puts the lines in this very order.
  // The accented name is hashed with the decomposed bytes it has on disk.
  EXPECT_EQ(CardSnapshot::take(card.path()), CardSnapshot::fromLines(lines));
}

TEST(CardSnapshot, HiddenOrUnreadableCardsAreEmpty) {
  test::TempDir dir;
  test::writeFile(dir / "hidden-only/.index", "i");
  test::writeFile(dir / "hidden-only/.Trashes/501/old.jpg", "o");
  // A card with nothing visible and a card that cannot be found give the same snapshot; the caller
  // cannot tell them apart by it.
  for (const fs::path& folder : {dir / "hidden-only", dir / "missing"}) {
    CardSnapshot snapshot = CardSnapshot::take(folder);
    EXPECT_EQ(snapshot.count, 0) << folder;
    EXPECT_EQ(snapshot.listingHash, emptyHash) << folder;
  }
}

TEST(CardSnapshot, WhatChangesTheSnapshot) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool sameCount;
    bool sameHash;
  };
  const std::vector<Case> cases = {
      {"time moves within the same second",
       [](const fs::path& card) { test::setModificationTime(card / "DCIM/A.JPG", 1000.9); }, true,
       true},
      {"time moves to another second",
       [](const fs::path& card) { test::setModificationTime(card / "DCIM/A.JPG", 1001.0); }, true,
       false},
      {"a file is renamed",
       [](const fs::path& card) { fs::rename(card / "DCIM/A.JPG", card / "DCIM/C.JPG"); }, true,
       false},
      {"a file grows",
       [](const fs::path& card) {
         test::writeFile(card / "DCIM/A.JPG", "longer");
         // Writing set a new time; putting the old one back leaves the size, from 1 byte to 6, as
         // the only change.
         test::setModificationTime(card / "DCIM/A.JPG", 1000.2);
       },
       true, false},
      {"a file is added", [](const fs::path& card) { test::writeFile(card / "DCIM/D.JPG", "d"); },
       false, false},
      {"a hidden file is added",
       [](const fs::path& card) { test::writeFile(card / "DCIM/.D.JPG", "d"); }, true, true},
      {"the card vanishes", [](const fs::path& card) { fs::remove_all(card); }, false, false},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    fs::path card = dir / "card";
    test::writeFile(card / "DCIM/A.JPG", "a");
    test::writeFile(card / "DCIM/B.JPG", "b");
    // Starting at 1000.2 leaves room to move to 1000.9 within the same second, while 1001.0 is the
    // next one.
    test::setModificationTime(card / "DCIM/A.JPG", 1000.2);
    CardSnapshot before = CardSnapshot::take(card);
    c.change(card);
    CardSnapshot after = CardSnapshot::take(card);
    EXPECT_EQ(before.count == after.count, c.sameCount) << c.name;
    EXPECT_EQ(before.listingHash == after.listingHash, c.sameHash) << c.name;
  }
}

TEST(CardSnapshot, FromLinesKeepsTheGivenOrder) {
  CardSnapshot ab = CardSnapshot::fromLines({"a|1|1", "b|1|1"});
  CardSnapshot ba = CardSnapshot::fromLines({"b|1|1", "a|1|1"});
  EXPECT_EQ(ab.count, 2);
  // Lines are joined by a line feed between them, with none after the last.
  EXPECT_EQ(ab.listingHash, sha256Hex("a|1|1\nb|1|1"));
  EXPECT_NE(ab.listingHash, ba.listingHash);
  EXPECT_EQ(CardSnapshot::fromLines({}), (CardSnapshot{0, emptyHash}));
}
