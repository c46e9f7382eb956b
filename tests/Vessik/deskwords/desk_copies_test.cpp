/*
 * Checks how saved copies and mounted drives become copy rows, spare drives and backup
 * destinations, and the words shown when two copies differ. The cases pass plain values to free
 * functions, so no real drive is needed. A target from onDrive and a volume from drive agree when
 * label and UUID do, while a folder target carries only a path to be matched by.
 */
#include "Vessik/deskwords/desk_copies.hpp"

#include <gtest/gtest.h>

using namespace vessik;
using namespace vessik::app;

namespace {

// Without a UUID the volume is a drive whose identity could not be read; without free its space is
// unknown, not zero.
MountedVolume drive(const std::string& name, std::optional<std::string> uuid,
                    std::optional<std::int64_t> free = std::nullopt) {
  MountedVolume volume;
  volume.url = "/media/me/" + name;
  volume.name = name;
  volume.uuid = std::move(uuid);
  volume.freeBytes = free;
  return volume;
}

// The path has the form drive() gives its volumes, so the same label yields the same place on both
// sides.
CopyTarget onDrive(const std::string& label, const std::string& uuid) {
  return CopyTarget{label, "/media/me/" + label, uuid, label, ""};
}

CopyTarget folder(const std::string& label, const std::string& path) {
  return CopyTarget{label, path, std::nullopt, std::nullopt, ""};
}

const CopyTarget here{"This computer", "/home/me/Videos/Vessik"};

}  // namespace

TEST(DeskCopies, RowsBeforeAndAfterTheFirstCopy) {
  const MountedVolume a = drive("A", "UA", 2'000'000'000), b = drive("B", "UB");
  // No saved copy: the drives, named after themselves.
  const std::vector<CopyRow> drives = copyRows({}, {a, b}, {a, b});
  ASSERT_EQ(drives.size(), 2u);
  // Sizes are decimal: 2,000,000,000 bytes read as 2.0 GB.
  EXPECT_EQ(drives[0], (CopyRow{"A", "A", "2.0 GB", true}));
  EXPECT_EQ(drives[1], (CopyRow{"B", "B", std::nullopt, true}));
  EXPECT_TRUE(copyRows({}, {}, {}).empty());

  // A saved drive that is away, and a plain folder (always there, no free space).
  const std::vector<CopyRow> rows = copyRows(
      {onDrive("A", "UA"), onDrive("Gone", "UG"), folder("Stash", "/srv/stash")}, {a}, {a});
  ASSERT_EQ(rows.size(), 3u);
  // Numbers follow the place in the saved list, so the absent drive keeps number 2 and the folder
  // becomes Copy 3.
  EXPECT_EQ(rows[0], (CopyRow{"Copy 1", "A", "2.0 GB", true}));
  EXPECT_EQ(rows[1], (CopyRow{"Copy 2", "Gone", std::nullopt, false}));
  EXPECT_EQ(rows[2], (CopyRow{"Copy 3", "Stash", std::nullopt, true}));
  EXPECT_EQ(rows[0].id(), "Copy 1A");
}

TEST(DeskCopies, SpareDrives) {
  const MountedVolume a = drive("A", "UA"), b = drive("B", "UB"), c = drive("C", "UC", 5'000);
  const MountedVolume bare = drive("Bare", std::nullopt);
  EXPECT_TRUE(spareDrives({}, {a, b}, {a, b}).empty());

  // Both copies here, a third drive: a spare that can neither be added nor replace.
  std::vector<SpareDrive> spares =
      spareDrives({onDrive("A", "UA"), onDrive("B", "UB")}, {a, b, c}, {a, b, c});
  ASSERT_EQ(spares.size(), 1u);
  // Two saved copies leave no room for a third, and with both plugged in there is none to replace.
  EXPECT_EQ(spares[0], (SpareDrive{c, "5.0 KB", false, {}}));

  // One copy away, a folder copy never replaced, a drive without a UUID always a candidate.
  spares =
      spareDrives({onDrive("Gone", "UG"), folder("Stash", "/srv/stash")}, {c, bare}, {c, bare});
  ASSERT_EQ(spares.size(), 2u);
  EXPECT_FALSE(spares[0].canAdd);
  // The 0 is Gone's place in the saved list; Stash, at place 1, is not offered.
  EXPECT_EQ(spares[0].replaces, (std::vector<SpareDrive::Replace>{{0, "Gone"}}));
  EXPECT_EQ(spares[1].volume, bare);

  spares = spareDrives({onDrive("Gone", "UG")}, {c}, {c});
  ASSERT_EQ(spares.size(), 1u);
  EXPECT_TRUE(spares[0].canAdd);

  // A drive whose identity could not be read, saved by its folder: that copy, not a spare.
  spares =
      spareDrives({folder("Bare", "/media/me/Bare"), onDrive("A", "UA")}, {a, bare}, {a, bare});
  EXPECT_TRUE(spares.empty());
  // A trailing slash must not matter: /media/me/Bare/ is still the volume at /media/me/Bare, which
  // leaves C as the one spare.
  spares = spareDrives({folder("Bare", "/media/me/Bare/")}, {bare, c}, {bare, c});
  ASSERT_EQ(spares.size(), 1u);
  EXPECT_EQ(spares[0].volume, c);
}

// savedDestinations answers only for exactly two saved copies that are both present.
// defaultDestinations is looser: it takes saved copy B although only A is mounted, and drops C at
// the limit of two.
TEST(DeskCopies, Destinations) {
  const MountedVolume a = drive("A", "UA"), b = drive("B", "UB");
  const auto pair = savedDestinations({onDrive("A", "UA"), folder("Stash", "/srv/stash")}, {a});
  ASSERT_TRUE(pair);
  // A saved copy on a drive carries its volume: the folder counts only while it lies on it.
  EXPECT_EQ(pair->first, (Destination{1, "A", "/media/me/A", "UA"}));
  EXPECT_EQ(pair->second, (Destination{2, "Stash", "/srv/stash"}));
  EXPECT_FALSE(savedDestinations({onDrive("A", "UA")}, {a}));
  EXPECT_FALSE(
      savedDestinations({onDrive("A", "UA"), onDrive("B", "UB"), onDrive("C", "UC")}, {a, b}));
  EXPECT_FALSE(savedDestinations({onDrive("A", "UA"), onDrive("B", "UB")}, {a}));

  // Saved copies first (at most two), else the first drive, else this computer.
  EXPECT_EQ(
      defaultDestinations({onDrive("A", "UA"), onDrive("B", "UB"), onDrive("C", "UC")}, {a}, here),
      (std::vector<Destination>{{1, "A", "/media/me/A", "UA"}, {2, "B", "/media/me/B", "UB"}}));
  // The order of the list decides, so B comes before A. A drive picked this way is expected
  // without its UUID.
  EXPECT_EQ(defaultDestinations({}, {b, a}, here),
            (std::vector<Destination>{{1, "B", "/media/me/B"}}));
  EXPECT_EQ(defaultDestinations({}, {}, here),
            (std::vector<Destination>{{1, "This computer", "/home/me/Videos/Vessik"}}));

  // With a UUID the last field stays empty; without one it keeps the mount path, by which the
  // drive can be recognised later.
  EXPECT_EQ(savedCopyOf(a), (SavedCopy{"A", "UA", "A", ""}));
  EXPECT_EQ(savedCopyOf(drive("Bare", std::nullopt)),
            (SavedCopy{"Bare", std::nullopt, "Bare", "/media/me/Bare"}));
}

TEST(DeskCopies, OutOfStepWords) {
  const Destination one{1, "Archive", "/a"}, two{2, "Travel", "/b"};
  EXPECT_EQ(outOfStepOf(std::nullopt, one, two), std::nullopt);
  EXPECT_EQ(outOfStepOf(ParityReport{}, one, two), std::nullopt);
  // Both gaps: copy 2's first.
  EXPECT_EQ(outOfStepOf(ParityReport{3, 3'000'000, 2, 10}, one, two),
            (OutOfStep{one, two, 3, 3'000'000}));
  // The report holds files and bytes missing from copy 2, then those missing from copy 1. With the
  // first pair zero, copy 2 becomes the source and copy 1 the receiver.
  EXPECT_EQ(outOfStepOf(ParityReport{0, 0, 1, 10}, one, two), (OutOfStep{two, one, 1, 10}));

  const OutOfStep three{one, two, 3, 3'000'000}, single{two, one, 1, 10};
  EXPECT_EQ(outOfStepTitle(three), "Copy 3 missing files to Travel from Archive");
  EXPECT_EQ(outOfStepTitle(single), "Copy 1 missing file to Archive from Travel");
  EXPECT_EQ(outOfStepTitle(std::nullopt), std::nullopt);
  EXPECT_EQ(outOfStepSentence(three, false),
            "Archive has 3 files (3.0 MB) that Travel doesn't, from earlier runs. Copying them "
            "adds only what's missing, each checked against its card's fingerprint. Nothing is "
            "deleted.");
  EXPECT_EQ(outOfStepSentence(single, false)->substr(0, 26), "Travel has 1 file (10 byte");
  EXPECT_EQ(outOfStepSentence(three, true), std::nullopt);

  EXPECT_EQ(fillResultText("Travel", 0, 0, FillEnding::whole),
            "Travel is caught up: 0 files copied and checked.");
  EXPECT_EQ(fillResultText("Travel", 1, 0, FillEnding::whole),
            "Travel is caught up: 1 file copied and checked.");
  // One failed file outweighs nine copied ones, even when the fill ended whole.
  EXPECT_EQ(fillResultText("Travel", 9, 1, FillEnding::whole),
            "1 file didn't check out on Travel. Nothing was lost; try again later.");
  // An ending other than whole is decided before the counts, so 9 and 1 go unmentioned.
  EXPECT_EQ(fillResultText("Travel", 9, 1, FillEnding::unfinished),
            "I couldn't finish copying the missing files to Travel. Nothing was lost.");
  EXPECT_EQ(fillResultText("Travel", 9, 1, FillEnding::copyWent),
            "Travel went missing mid-copy. Plug it back in and copy again; nothing was lost.");
}
