/*
 * Checks the rules behind the list of copies: what is saved when a place is picked, how many rows
 * show, and which texts and warnings a copy gets. Expected values are compared as whole structs or
 * strings, built with the help of copyOn and place. The inspection test chains more steps:
 * FakeInspector answers for the disks, inspectCopy turns those answers into CopyPlace values, and
 * sameDriveWarning compares the disk ids inside them. The tests share no state, so they can run in
 * any order.
 */
#include "Vessik/settingswords/copies_lines.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::settings;
namespace fs = std::filesystem;

namespace {

// The uuid alone decides the kind of copy. With one, the label doubles as the drive's name and the
// path is empty; without one, the path is absolute, so copyOn("A") points to "/home/u/A".
SavedCopy copyOn(const std::string& label, std::optional<std::string> uuid = std::nullopt) {
  return SavedCopy{label, uuid, uuid ? std::optional<std::string>(label) : std::nullopt,
                   uuid ? "" : "/home/u/" + label};
}

TEST(CopiesLines, PickedPlacesAndTheCopyList) {
  const CopyTarget folder{"Backups", "/home/u/Backups", std::nullopt, std::nullopt, ""};
  EXPECT_EQ(savedCopyFrom(folder),
            (SavedCopy{"Backups", std::nullopt, std::nullopt, "/home/u/Backups"}));
  // A drive copy is saved by its uuid and the path inside the drive, so the mount point
  // /media/u/T7 is left out. The plain folder above has no uuid and keeps its absolute path.
  const CopyTarget onDrive{"Clips", "/media/u/T7/Work/Clips", "UUID-1", "T7", "Work/Clips"};
  EXPECT_EQ(savedCopyFrom(onDrive), (SavedCopy{"Clips", "UUID-1", "T7", "Work/Clips"}));

  // One row shows even with no copies, a wish for a second copy raises that to two, and two saved
  // copies keep both rows whatever the wish says.
  EXPECT_EQ(copyRowCount(0, false), 1);
  EXPECT_EQ(copyRowCount(0, true), 2);
  EXPECT_EQ(copyRowCount(1, true), 2);
  EXPECT_EQ(copyRowCount(2, false), 2);

  const std::vector<SavedCopy> one{copyOn("A")}, two{copyOn("A"), copyOn("B")};
  EXPECT_EQ(copiesAfterCount(two, 1), one);  // the second copy is gone, not hidden
  EXPECT_EQ(copiesAfterCount(one, 1), one);
  EXPECT_EQ(copiesAfterCount(one, 2), one);  // a wish for a second copy writes nothing

  // A place picked in row 2 of an empty list becomes copy 1.
  EXPECT_EQ(copiesAfterPick({}, 1, copyOn("A")), one);
  // Rows count from 0, so row 1 replaces the second copy and leaves the first alone.
  EXPECT_EQ(copiesAfterPick(two, 1, copyOn("C")),
            (std::vector<SavedCopy>{copyOn("A"), copyOn("C")}));
}

TEST(CopiesLines, TypicalCardIgnoresRunsWithoutPositiveBytesCopied) {
  // bytes defaults to 999, so a typical size taken from it instead of bytesCopied would show up in
  // the results.
  auto run = [](std::optional<std::int64_t> copied, std::int64_t bytes = 999) {
    RunRecord r;
    r.bytes = bytes;
    r.bytesCopied = copied;
    return r;
  };
  EXPECT_EQ(typicalCardBytes({}), std::nullopt);
  EXPECT_EQ(typicalCardBytes({run(std::nullopt), run(0), run(-4)}), std::nullopt);
  // Two runs count: (10 + 21) / 2 is 15.5, cut to 15. The zero and the missing value don't enter
  // the divisor either.
  EXPECT_EQ(typicalCardBytes({run(10), run(0), run(std::nullopt), run(21)}), 15);
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(typicalCardBytes({run(big), run(big)}), big);  // the sum does not wrap
}

// Takes pluggedIn before onDrive, the reverse of their order in CopyPlace. The disk id stays
// empty, as the lines tested with it don't need one.
CopyPlace place(std::optional<std::int64_t> free, std::optional<std::int64_t> total,
                bool pluggedIn = true, bool onDrive = true) {
  return CopyPlace{onDrive, pluggedIn, free, total, std::nullopt};
}

TEST(CopiesLines, DetailLineByCopyAndPlace) {
  const SavedCopy drive = copyOn("T7", "U1"), folder = copyOn("Backups");
  EXPECT_EQ(copyDetailLine(std::nullopt, {}), "Not set yet");
  EXPECT_EQ(copyDetailLine(drive, place(1'200'000'000, 2'000'000'000)), "Drive · 1.2 GB free");
  EXPECT_EQ(copyDetailLine(drive, place(std::nullopt, std::nullopt)), "Drive");
  // Being unplugged wins over the free space, although 5 bytes are given here.
  EXPECT_EQ(copyDetailLine(drive, place(5, 10, false)), "Drive · not plugged in");
  EXPECT_EQ(copyDetailLine(folder, place(50'000, 100'000, true, false)),
            "This computer · 50 KB free");
}

// The share in use is (total - free + typical) / total: 500 free of 1000 and a typical card of 395
// give 895 / 1000. The text rounds that share but the warning tests it unrounded, so 0.895 reads
// 90% without a warning. Free space is held between 0 and the total first.
TEST(CopiesLines, FullnessRoundsHalvesAwayFromZeroAndWarnsFromNinetyPercent) {
  struct Case {
    std::optional<std::int64_t> free, total, typical;
    std::optional<Fullness> expected;
  };
  const Case cases[] = {
      {400, 1000, std::nullopt, Fullness{0.6, "60% full", false}},
      {105, 1000, std::nullopt, Fullness{0.895, "90% full", false}},  // 89.5 reads 90, ink bar
      {100, 1000, std::nullopt, Fullness{0.9, "90% full", true}},
      {500, 1000, 395, Fullness{0.895, "90% full after a typical card", false}},
      {500, 1000, 620, Fullness{1.12, "112% full after a typical card", true}},
      {0, 1000, std::nullopt, Fullness{1.0, "100% full", true}},
      {1'000'005, 1'000'000, std::nullopt, Fullness{0.0, "0% full", false}},  // free above total
      {-5, 1000, std::nullopt, Fullness{1.0, "100% full", true}},
      {std::nullopt, 1000, std::nullopt, std::nullopt},  // free space unreadable
      {10, 0, std::nullopt, std::nullopt},               // total 0
      {10, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = fullness(place(c.free, c.total), c.typical);
    // Stops on a mismatch, so below this line got and c.expected are both set or both empty, and
    // one check of got covers both.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.free.value_or(-1);
    if (!got) continue;
    EXPECT_EQ(got->text, c.expected->text);
    EXPECT_EQ(got->warn, c.expected->warn) << got->text;
    EXPECT_NEAR(got->fraction, c.expected->fraction, 1e-12) << got->text;
  }
  EXPECT_EQ(fullness(place(1, 10, false), std::nullopt), std::nullopt);  // unplugged
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  // Used plus typical is twice the largest int64 here, so 200% comes out only if the sum is kept
  // from wrapping.
  EXPECT_EQ(fullness(place(0, huge), huge)->text, "200% full after a typical card");
}

TEST(CopiesLines, MenuTitles) {
  MountedVolume drive;
  drive.url = "/media/u/T7";
  drive.name = "T7";
  drive.uuid = "U1";
  EXPECT_EQ(driveMenuTitle(drive), "T7");
  drive.freeBytes = 1'500'000'000;
  EXPECT_EQ(driveMenuTitle(drive), "T7 (1.5 GB free)");
  EXPECT_EQ(driveTarget(drive), (CopyTarget{"T7", "/media/u/T7", "U1", "T7", ""}));
  EXPECT_EQ(computerMenuTitle("/home/u/Videos/Vessik", "/home/u"), "This computer › Videos/Vessik");
  EXPECT_EQ(computerMenuTitle("/srv/Vessik", "/home/u"), "This computer › /srv/Vessik");
}

// Answers from the two containers a test fills, with 10 bytes free of 20 for whatever path is
// asked. A path missing from disks has no device id.
class FakeInspector : public VolumeInspector {
 public:
  std::set<fs::path> mounted;
  std::map<fs::path, std::string> disks;
  mutable int reads = 0;
  bool isMounted(const fs::path& folder) const override { return mounted.count(folder) > 0; }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    ++reads;
    auto found = disks.find(path);
    if (found == disks.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::int64_t> freeBytes(const fs::path&) const override {
    ++reads;
    return 10;
  }
  bool isInternal(const fs::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const fs::path&) const override {
    ++reads;
    return 20;
  }
};

TEST(CopiesLines, InspectionAndTheSameDriveWarning) {
  FakeInspector fs;
  fs.mounted = {"/home/u/A", "/home/u/B", "/media/u/T7"};
  // /home/u/Missing has an id here but is not in mounted, so the missing case below fails if that
  // id gets through.
  fs.disks = {{"/home/u/A", "disk:nvme0n1"},
              {"/home/u/B", "disk:nvme0n1"},
              {"/home/u/Missing", "disk:nvme0n1"},
              {"/media/u/T7", "disk:sdb"}};
  const SavedCopy a = copyOn("A"), b = copyOn("B"), t7 = copyOn("T7", "U1");
  const CopyPlace pa = inspectCopy(a, "/home/u/A", fs), pb = inspectCopy(b, "/home/u/B", fs);
  const CopyPlace pt = inspectCopy(t7, "/media/u/T7", fs);
  const CopyPlace missing = inspectCopy(b, "/home/u/Missing", fs);
  const CopyPlace unplugged = inspectCopy(t7, "/media/u/Gone", fs);
  EXPECT_EQ(pa, (CopyPlace{false, true, 10, 20, "disk:nvme0n1"}));
  EXPECT_EQ(missing, (CopyPlace{false, true, 10, 20, std::nullopt}));  // a folder not made yet
  // The fake would give 10 and 20 for this path too. An unmounted drive must come back without
  // them, while a folder on the computer keeps its space.
  EXPECT_EQ(unplugged, (CopyPlace{true, false, std::nullopt, std::nullopt, std::nullopt}));

  const std::string warning = "Both copies are on the same drive. One drive failure loses both.";
  // The warning needs exactly two copies with known, equal disk ids. An unknown id counts as no
  // match, and three copies give no warning even when they all share a disk.
  EXPECT_EQ(sameDriveWarning({pa, pb}), warning);
  EXPECT_EQ(sameDriveWarning({pa, pt}), std::nullopt);
  EXPECT_EQ(sameDriveWarning({pa, missing}), std::nullopt);
  EXPECT_EQ(sameDriveWarning({pa}), std::nullopt);
  EXPECT_EQ(sameDriveWarning({pa, pb, pa}), std::nullopt);
}

}  // namespace
