/*
 * Checks which entries a walk of a card lists, what it reports of each, and that it does not go
 * through links that leave the card. makeCard builds one card with awkward entries, and described
 * turns a walk into text, so that a whole result is compared at once. The same card is walked
 * under several tunings, which must not change the result, and is also used for the snapshot. The
 * last tests build cards of their own for folders without access rights and for links.
 */
#include "engine/backup/store/card_walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/backup/store/card_snapshot.hpp"
#include "engine/backup/store/card_walk_detail.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// A card with every kind of entry a walk must tell apart: hidden files and folders, a linked
// folder and a linked file, a dangling link, a link back up, a pipe, names that are not UTF-8 or
// not composed.
fs::path makeCard(const test::TempDir& dir) {
  const fs::path card = dir / "card";
  // The time is set after writing, since writing would replace it.
  const auto file = [&](const fs::path& path, const std::string& bytes, double time) {
    test::writeFile(path, bytes);
    test::setModificationTime(path, time);
  };
  file(card / "DCIM/100MEDIA/A001.JPG", "a", 1000.5);
  file(card / "DCIM/100MEDIA/.A001.JPG.tmp", "hidden file", 1);
  file(card / ".Trashes/501/old.JPG", "hidden folder", 1);
  file(card / "MISC/notes.txt", "nn", 2000.25);
  file(dir / "elsewhere/outside.MOV", "ooo", 3000.75);
  fs::create_symlink("../elsewhere", card / "linked");
  // The walk reports the link's own time, so 4500 must show up there and not the 3000.75 of the
  // file behind it.
  test::setModificationTime(card / "linked", 4500);
  fs::create_symlink("../elsewhere/outside.MOV", card / "photo.JPG");
  test::setModificationTime(card / "photo.JPG", 4000);
  fs::create_symlink(card / "gone", card / "dangling");
  // This link leads back to the card's root; a walk that followed it would meet the same files
  // again, one level deeper each time.
  fs::create_symlink(card, card / "DCIM/loop");
  file(card / "bad\xff name.JPG", "bbbb", 5000);
  file(card / "e\xcc\x81.jpg", "eeeee", 6000);
  file(card / "f.jpg", "ffffff", 7000);
  // Opening a pipe for reading blocks until something writes to it, so a walk may look at its size
  // and time but must not open it. The failure is thrown because the ASSERT macros cannot be used
  // in a function that returns a value.
  if (::mkfifo((card / "pipe").c_str(), 0644) != 0) throw std::runtime_error("no pipe");
  test::setModificationTime(card / "pipe", 8000);
  return card;
}

std::string described(const CardWalk& walk) {
  std::string out;
  for (const WalkedFile& file : walk.files) {
    // Each line holds the entry's own size and time, then those of what it leads to, or "outside"
    // when it leads off the card. Milliseconds are printed without leading zeros: 2000.25 gives
    // "2000.250" and 5000 gives "5000.0".
    out += file.rel + " " + std::to_string(file.own.size) + "@" +
           std::to_string(file.own.modified.tv_sec) + "." +
           std::to_string(file.own.modified.tv_nsec / 1000000) + " " +
           (file.outside ? std::string("outside")
                         : std::to_string(file.target.size) + "@" +
                               std::to_string(file.target.modified.tv_sec)) +
           "\n";
  }
  return out + "total " + std::to_string(walk.total);
}

}  // namespace

TEST(CardWalk, ListsLooksAtAndCountsEveryKindOfEntryHoweverTheWorkIsSpread) {
  test::TempDir dir;
  const fs::path card = makeCard(dir);
  // Sorted by composed form: "é" after "p"; a link's own size is its target's text length.
  const std::string expected =
      "DCIM/100MEDIA/A001.JPG 1@1000.500 1@1000\n"
      "MISC/notes.txt 2@2000.250 2@2000\n"
      "bad\xff name.JPG 4@5000.0 4@5000\n"
      "f.jpg 6@7000.0 6@7000\n"
      "linked 12@4500.0 outside\n"
      "photo.JPG 24@4000.0 outside\n"
      "pipe 0@8000.0 0@8000\n"
      "e\xcc\x81.jpg 5@6000.0 5@6000\n"
      "total 9";
  struct Case {
    const char* name;
    detail::CardWalkTuning tuning;
    bool countAll;
  };
  const std::vector<Case> cases = {
      {"as a card is walked", {}, true},
      {"a thread for every file", {1, true}, true},
      {"a listing that gives no types", {4096, false}, true},
      {"both", {1, false}, true},
      {"without the total", {}, false},
  };
  for (const Case& c : cases) {
    const CardWalk walk = detail::walkCard(card, c.countAll, c.tuning);
    // Without counting, the total stays 0. The last character of the expected text is swapped for
    // it, which works only while the total is a single digit; a card with ten or more needs
    // another way.
    const std::string want = c.countAll ? expected : expected.substr(0, expected.size() - 1) + "0";
    EXPECT_EQ(described(walk), want) << c.name;
  }
  // A separate count of the same card has to reach the same total.
  EXPECT_EQ(walkCard(card, true).total, countRegularFiles(card));
  EXPECT_EQ(described(walkCard(dir / "missing", true)), "total 0");
  // A file given as the card is treated like a missing folder: nothing is listed and nothing is
  // thrown.
  EXPECT_EQ(described(walkCard(card / "f.jpg", true)), "total 0");
}

TEST(CardSnapshot, OfEveryKindOfEntryIsItsOwnSizeAndTimeInPlainOrder) {
  test::TempDir dir;
  const fs::path card = makeCard(dir);
  // The same eight entries in the same order as in the walk above, with times cut to whole
  // seconds. Links count with their own size and time even when they lead off the card.
  const std::vector<std::string> lines = {"DCIM/100MEDIA/A001.JPG|1|1000",
                                          "MISC/notes.txt|2|2000",
                                          "bad\xff name.JPG|4|5000",
                                          "f.jpg|6|7000",
                                          "linked|12|4500",
                                          "photo.JPG|24|4000",
                                          "pipe|0|8000",
                                          "e\xcc\x81.jpg|5|6000"};
  EXPECT_EQ(CardSnapshot::take(card), CardSnapshot::fromLines(lines));
  // The written-out hash pins the format itself: the comparison above would still pass if take and
  // fromLines changed in the same way.
  EXPECT_EQ(CardSnapshot::take(card).listingHash,
            "3655f41c1bbd81b7676fe24ba460d40313f36b399a2984456d4223460827ff51");
}

TEST(CardWalk, AFolderThatCanBeListedButNotEnteredGivesItsNamesUnread) {
  test::TempDir dir;
  // The child process runs as another user and has to get through the temporary folder to reach
  // the card.
  fs::permissions(dir.path(), fs::perms(0755));
  test::writeFile(dir / "card/open.jpg", "a");
  test::writeFile(dir / "card/shut/name.jpg", "bb");
  test::writeFile(dir / "card/shut/inner/deep.jpg", "c");
  test::writeFile(dir / "card/locked/secret.jpg", "d");
  test::setModificationTime(dir / "card/open.jpg", 100);
  fs::permissions(dir / "card", fs::perms(0755));
  // Read permission without execute permission lets the names be read but not the entries behind
  // them. So name.jpg is listed with zeros for size and time, and nothing below inner is.
  fs::permissions(dir / "card/shut", fs::perms(0444));  // listed, but nothing in it looked at
  fs::permissions(dir / "card/locked", fs::perms::none);
  // The walk runs in a child because root is not held back by permission bits and the change of
  // user cannot be undone in the test's own process. The group is changed first, since the right
  // to do so is lost with the user.
  const auto result =
      test::inChildProcess([] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; },
                           [&] { return described(walkCard(dir / "card", true)); });
  if (!result) GTEST_SKIP() << "cannot run as an unprivileged user here";
  // Only open.jpg is in the total: name.jpg could not be looked at, so it is listed but not
  // counted as a regular file.
  EXPECT_EQ(*result, "open.jpg 1@100.0 1@100\nshut/name.jpg 0@0.0 0@0\ntotal 1");
}

TEST(CardWalk, ALinkIsFollowedOnlyWithinTheCard) {
  // Relative link texts are resolved from the folder that holds the link, so
  // "../../../outside/id_key" in DCIM/100MEDIA leads to the folder beside the card.
  struct Case {
    const char* what;
    fs::path link;  // below the card
    fs::path to;    // the link's text
    bool withinCard;
  };
  const std::vector<Case> cases = {
      {"a file to a file on the card", "DCIM/100MEDIA/SAME.JPG", "A001.JPG", true},
      {"a folder to a folder on the card", "DCIM/101MEDIA", "100MEDIA", true},
      {"a file by its absolute path on the card", "DCIM/ABS.JPG", "CARD/DCIM/100MEDIA/A001.JPG",
       true},
      {"a file to a file outside", "DCIM/100MEDIA/KEY.JPG", "../../../outside/id_key", false},
      {"a folder to a folder outside", "DCIM/102MEDIA", "../../outside", false},
      {"DCIM itself to a folder outside", "DCIM", "../outside", false},
      {"a link on the card to a link outside", "DCIM/100MEDIA/VIA.JPG", "KEY.JPG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path card = dir / "card";
    test::writeFile(dir / "outside/id_key", "secret");
    test::writeFile(dir / "outside/DCIM/100MEDIA/B001.JPG", "b");
    test::writeFile(card / "MISC/version.txt", "v");
    // When DCIM itself is the link, no folder of that name may exist, or creating the link would
    // fail.
    if (c.link != "DCIM") test::writeFile(card / "DCIM/100MEDIA/A001.JPG", "a");
    if (c.link.filename() == "VIA.JPG") {
      // VIA.JPG points at this link, whose name is on the card, so only following the whole chain
      // shows that it ends outside.
      fs::create_symlink("../../../outside/id_key", card / "DCIM/100MEDIA/KEY.JPG");
    }
    std::string to = c.to.string();
    // An absolute target is known only once the temporary folder exists, so the table writes
    // "CARD/" and these five characters are replaced by the card's path here.
    if (to.starts_with("CARD/")) to = (card / to.substr(5)).string();
    fs::create_directories((card / c.link).parent_path());
    fs::create_symlink(to, card / c.link);
    const std::string canary = test::treeHash(dir / "outside");

    const CardWalk walk = walkCard(card, true);
    std::vector<std::string> listed, outside;
    for (const WalkedFile& file : walk.files) (file.outside ? outside : listed).push_back(file.rel);
    if (c.withinCard) {
      EXPECT_TRUE(outside.empty());
      // A link without an extension stands for a folder and is looked for by the file reached
      // through it: DCIM/101MEDIA gives DCIM/101MEDIA/A001.JPG. A link to a file is looked for by
      // its own name.
      EXPECT_NE(std::find(listed.begin(), listed.end(),
                          c.link.string() + (c.link.extension().empty() ? "/A001.JPG" : "")),
                listed.end());
    } else {
      // Listed by its own name only: nothing behind it is read or entered.
      EXPECT_NE(std::find(outside.begin(), outside.end(), c.link.string()), outside.end());
      for (const std::string& rel : listed) {
        EXPECT_FALSE(rel.starts_with(c.link.string())) << rel;
        // B001.JPG exists only outside the card, so its name under any path would mean that a
        // folder link had been entered.
        EXPECT_EQ(rel.find("B001"), std::string::npos) << rel;
      }
    }
    // The walk must also leave the outside folder as it was, compared by a hash taken before it.
    EXPECT_EQ(test::treeHash(dir / "outside"), canary);
  }
}
