/*
 * Checks how a folder on disk becomes a scan, and how a file's camera is found. Tidy::scan lists
 * the entries, sets aside what it won't tidy with a reason, hashes files that share a size to find
 * duplicates, and asks the capture date provider about files, reporting progress along the way.
 * The tests lay out real files, use a fake provider that notes its questions, and compare files,
 * skips and reports in exact order. The camera tests need no disk: they work from a path, optional
 * metadata and, for siblings, the other files in the list.
 */
#include "engine/tidy/tidy_scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/backup/records/run_control.hpp"
#include "engine/tidy/file_camera.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::FakeCaptureDates;
using test::TempDir;
using test::writeFile;

// Leaves the order as the scan gives it, so the tests also check that files come sorted by path.
std::vector<std::string> scannedRels(const TidyScan& scan) {
  std::vector<std::string> out;
  for (const auto& f : scan.files) out.push_back(f.rel);
  return out;
}

TEST(TidyScan, SortsEntriesIntoFilesAndSkipsWithTheirReasons) {
  TempDir dir;
  const fs::path& root = dir.path();
  writeFile(root / "vessik-moves.json", "{}");
  writeFile(root / ".vessik-index.json", "{}");
  writeFile(root / "vessik-manifest.json", "{}");
  writeFile(root / "Vessik Notes/notes.json", "{}");
  writeFile(root / ".DS_Store", "x");
  writeFile(root / "._IMG_1.JPG", "abcd");
  writeFile(root / ".IMG_2.JPG.icloud", "abc");
  writeFile(root / "Z.jpg", "zz");
  writeFile(root / "a.jpg", "a");
  writeFile(root / "clip.mp4.vessik-partial", "partial");
  writeFile(root / "empty.jpg", "");
  writeFile(root / "GX010001.LRV", "lrv");
  writeFile(root / "IMG_0001.AAE", "aae");
  writeFile(root / "VERSION.TXT", "v1");
  writeFile(root / "HERO.CTG", "c");
  writeFile(root / "Trip.photoslibrary/db.sqlite", "db");
  // A manifest in a subfolder makes that whole folder a package, so kept.jpg is listed nowhere.
  // The manifest in the scanned root doesn't have this effect on the root.
  writeFile(root / "Backup/vessik-manifest.json", "{}");
  writeFile(root / "Backup/kept.jpg", "k");
  writeFile(root / "sub/vessik-moves.json", "own file");
  writeFile(root / "sub/Vessik Notes/n.jpg", "nnn");
  // Links are passed over without a skip. If they were followed, a.jpg would turn up again as its
  // own duplicate.
  fs::create_symlink(root / "a.jpg", root / "link.jpg");
  fs::create_directory_symlink(root / "sub", root / "linkdir");

  RunControl control;
  std::vector<TidyProgress> reports;
  auto scan = Tidy::scan(root, FakeCaptureDates(), control,
                         [&](const TidyProgress& p) { reports.push_back(p); });

  // The app's own names are left where they are in a subfolder too: an earlier tidy of sub
  // keeps its move log, and so its undo.
  EXPECT_EQ(scannedRels(scan), (std::vector<std::string>{"Z.jpg", "a.jpg"}));
  // What appears neither here nor among the files is passed over silently: the app's own files and
  // folders, .DS_Store, the unfinished vessik-partial copy and both links. Sizes are those on
  // disk, except that the .icloud placeholder counts as 0 although it holds 3 bytes, and a package
  // counts as 0 because it isn't opened.
  std::vector<TidySkip> expected = {
      {".IMG_2.JPG.icloud", TidySkipReason::notHere, 0, {}},
      {"._IMG_1.JPG", TidySkipReason::helper, 4, {}},
      {"Backup", TidySkipReason::package, 0, {}},
      {"GX010001.LRV", TidySkipReason::helper, 3, {}},
      {"HERO.CTG", TidySkipReason::system, 1, {}},
      {"IMG_0001.AAE", TidySkipReason::helper, 3, {}},
      {"Trip.photoslibrary", TidySkipReason::package, 0, {}},
      {"VERSION.TXT", TidySkipReason::system, 2, {}},
      {"empty.jpg", TidySkipReason::empty, 0, {}},
  };
  EXPECT_EQ(scan.skipped, expected);
  // linkdir and the two Vessik Notes folders don't count.
  EXPECT_EQ(scan.folders, 3);  // Backup, Trip.photoslibrary, sub
  EXPECT_EQ(scan.packages, (std::vector<std::string>{"Backup", "Trip.photoslibrary"}));
  EXPECT_EQ(scan.root, root);
  // Z.jpg has 2 bytes and a.jpg has 1. No size is shared, so nothing is hashed and no hashing
  // report joins these two.
  ASSERT_EQ(reports.size(), 2u);  // reading after the first and the last file
  EXPECT_EQ(reports[0], (TidyProgress{TidyProgress::Phase::reading, 1, 2, 0, 0, "Z.jpg", {}}));
  EXPECT_EQ(reports[1].done, 2);
}

TEST(TidyScan, KeepsTheFirstOfEqualContentsAndHashesOnlySharedSizes) {
  TempDir dir;
  writeFile(dir / "a/x.jpg", "same");
  writeFile(dir / "b/x.jpg", "same");
  writeFile(dir / "c.jpg", "diff");
  writeFile(dir / "d.jpg", "unique size");
  RunControl control;
  std::vector<TidyProgress> hashing;
  auto scan = Tidy::scan(dir.path(), FakeCaptureDates(), control, [&](const TidyProgress& p) {
    if (p.phase == TidyProgress::Phase::hashing) hashing.push_back(p);
  });
  EXPECT_EQ(scannedRels(scan), (std::vector<std::string>{"a/x.jpg", "c.jpg", "d.jpg"}));
  // Three files have 4 bytes, so each of them must be hashed; c.jpg turns out to be different and
  // keeps its digest. The 11 bytes of d.jpg are shared by no other file, so it can't be a
  // duplicate and needs no hash.
  EXPECT_TRUE(scan.files[0].sha256);
  EXPECT_TRUE(scan.files[1].sha256);
  EXPECT_FALSE(scan.files[2].sha256);
  ASSERT_EQ(scan.skipped.size(), 1u);
  // The first in path order is kept, and the skip names it, so the pair can still be traced.
  EXPECT_EQ(scan.skipped[0], (TidySkip{"b/x.jpg", TidySkipReason::duplicate, 4, "a/x.jpg"}));
  ASSERT_EQ(hashing.size(), 3u);
  // Bytes are counted over the hashed files alone: 3 x 4 = 12.
  EXPECT_EQ(hashing[2], (TidyProgress{TidyProgress::Phase::hashing, 3, 3, 12, 12, "c.jpg", {}}));
}

TEST(TidyScan, AsksTheProviderInOrderAndKeepsWholeSecondsOfTheFileDate) {
  TempDir dir;
  writeFile(dir / "DSC_1.JPG", "x");
  test::setModificationTime(dir / "DSC_1.JPG", 1714731310.7);
  FakeCaptureDates dates;
  dates.dates["DSC_1.JPG"] = test::may3();
  dates.places["DSC_1.JPG"] = "Lyon";
  dates.makes["DSC_1.JPG"] = CameraMake{"SONY", "ILCE-7M4"};
  RunControl control;
  auto scan = Tidy::scan(dir.path(), dates, control, {});
  ASSERT_EQ(scan.files.size(), 1u);
  const TidyFile& file = scan.files[0];
  // The fraction is cut off and not rounded: 1714731310.7 becomes 1714731310.0. This date is kept
  // apart from the capture date, which comes from the provider.
  EXPECT_EQ(file.fileDate, Date{1714731310.0});
  EXPECT_EQ(file.date, test::may3());
  EXPECT_EQ(file.place, "Lyon");
  EXPECT_EQ(file.presetID, "sony");
  // Checks just the start of the name, so the way the model is written after the brand stays open.
  EXPECT_TRUE(file.camera && file.camera->rfind("Sony", 0) == 0);
  // The fake notes each call, so this shows one question of each kind, with the make asked first.
  EXPECT_EQ(dates.questions(),
            (std::vector<std::string>{"make DSC_1.JPG", "date DSC_1.JPG", "place DSC_1.JPG"}));
}

TEST(TidyScan, ReportsListingEvery500AndReadingEvery50) {
  TempDir dir;
  for (int i = 0; i < 1000; ++i) {
    // Counting from 1000 gives every name four digits, so order by name is order by number. The
    // first 120 files have one byte and the other 880 are empty.
    writeFile(dir / ("f" + std::to_string(1000 + i)), i < 120 ? "x" : "");
  }
  RunControl control;
  std::vector<TidyProgress> reports;
  auto scan = Tidy::scan(dir.path(), FakeCaptureDates(), control, [&](const TidyProgress& p) {
    // The 120 files share one size and so get hashed; those reports would get in between the ones
    // compared here.
    if (p.phase != TidyProgress::Phase::hashing) reports.push_back(p);
  });
  std::vector<std::pair<TidyProgress::Phase, int>> seen;
  for (const auto& p : reports) seen.emplace_back(p.phase, p.done);
  using P = TidyProgress::Phase;
  // Listing counts all entries, empty ones included, and so reaches 500 and 1000. Reading reports
  // the first file, then each 50th after it (51, 101), and finally the last, 120, so that the end
  // is always shown.
  EXPECT_EQ(seen, (std::vector<std::pair<P, int>>{{P::listing, 500},
                                                  {P::listing, 1000},
                                                  {P::reading, 1},
                                                  {P::reading, 51},
                                                  {P::reading, 101},
                                                  {P::reading, 120}}));
  EXPECT_EQ(scan.skippedFiles(TidySkipReason::empty).size(), 880u);
}

TEST(TidyScan, MissingFoldersAndStopsEndTheScan) {
  TempDir dir;
  writeFile(dir / "file", "x");
  RunControl control;
  EXPECT_THROW(Tidy::scan(dir / "missing", FakeCaptureDates(), control, {}), TidyError);
  // A path that exists but is a plain file is refused in the same way as a missing one.
  EXPECT_THROW(Tidy::scan(dir / "file", FakeCaptureDates(), control, {}), TidyError);
  control.stop();
  bool reported = false;
  try {
    Tidy::scan(dir.path(), FakeCaptureDates(), control,
               [&](const TidyProgress&) { reported = true; });
    FAIL();
  } catch (const TidyError& error) {
    EXPECT_EQ(error, TidyError::stopped());
  }
  // The control was stopped before the scan began, so the stop must be noticed before any progress
  // goes out.
  EXPECT_FALSE(reported);
}

TEST(TidyScan, AnEmptyFolderGivesNothing) {
  TempDir dir;
  RunControl control;
  int reports = 0;
  auto scan =
      Tidy::scan(dir.path(), FakeCaptureDates(), control, [&](const TidyProgress&) { ++reports; });
  EXPECT_EQ(scan.totalCount(), 0);
  EXPECT_EQ(scan.folders, 0);
  // With nothing to list or read, not even a closing report is sent.
  EXPECT_EQ(reports, 0);
}

TEST(FileCamera, NamesFolderAndMetadataGiveTheCamera) {
  struct Case {
    std::string rel;
    std::optional<std::string> camera;
    std::optional<std::string> preset;
  };
  // Matching ignores case, as gx010123.mp4 shows. IMG_ means an iPhone only with HEIC or MOV,
  // since many cameras name their JPG files that way, and an insp ending wins over the same
  // prefix. DSC_ says nothing by itself; the folder 100NIKON settles it, while 100ABCDE doesn't.
  const std::vector<Case> cases = {
      {"GX010123.MP4", "GoPro", "gopro"},
      {"gx010123.mp4", "GoPro", "gopro"},
      {"GH011234.MP4", "GoPro", "gopro"},
      {"GOPR0001.JPG", "GoPro", "gopro"},
      {"GPBK0001.MP4", "GoPro", "gopro"},
      {"GPFR0001.JPG", "GoPro", "gopro"},
      {"DJI_0001.MP4", "DJI", "dji"},
      {"IMG_1234.HEIC", "iPhone", "iphone"},
      {"x/IMG_1234.MOV", "iPhone", "iphone"},
      {"IMG_1234.JPG", std::nullopt, std::nullopt},
      {"VID_20240101_120000_00_001.insv", "Insta360", "insta360"},
      {"IMG_20240101_120000_00_002.insp", "Insta360", "insta360"},
      {"DCIM/100NIKON/DSC_0001.JPG", "Nikon", "nikon"},
      {"DCIM/100ABCDE/DSC_0001.JPG", std::nullopt, std::nullopt},
      {"DSC_0001.JPG", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // No metadata is passed, so the path alone has to decide.
    auto found = Tidy::fileCamera(std::nullopt, c.rel);
    EXPECT_EQ(found.camera, c.camera) << c.rel;
    EXPECT_EQ(found.preset ? std::optional<std::string>(found.preset->id) : std::nullopt, c.preset)
        << c.rel;
  }
  // A make that isn't recognised doesn't block the name: GX still gives GoPro.
  auto unknownMake = Tidy::fileCamera(CameraMake{"Acme", "Z1"}, "GX010001.MP4");
  EXPECT_EQ(unknownMake.camera, "GoPro");
  // A known make wins over the file name, which alone would say GoPro.
  auto sony = Tidy::fileCamera(CameraMake{"SONY", "ILCE-7M4"}, "GX010001.MP4");
  ASSERT_TRUE(sony.preset);
  EXPECT_EQ(sony.preset->id, "sony");
}

TEST(FileCamera, SiblingsWithoutMetadataTakeTheCameraOfTheFirstWithIt) {
  std::vector<TidyFile> files = {
      test::tidyFile("A.JPG", 1, {}, "Sony A7"),
      test::tidyFile("A.HEIC", 1, {}, "iPhone 15"),
      test::tidyFile("A.MOV", 1, {}, "iPhone"),
      test::tidyFile("a.arw", 1),
      test::tidyFile("other/A.ARW", 1),
      test::tidyFile("GX010001.MP4", 1, {}, "GoPro"),
      test::tidyFile("GX010001.JPG", 1, {}, "GoPro Hero 12"),
  };
  files[0].presetID = "sony";
  files[1].presetID = "iphone";
  files[5].presetID = "gopro";
  // Names the files whose camera was read from metadata. The cameras of A.MOV and GX010001.MP4
  // aren't in the set, so they count as guesses that a sibling may replace.
  std::set<std::string, std::less<>> metadata = {"A.JPG", "A.HEIC", "GX010001.JPG"};
  Tidy::shareSiblingCameras(files, metadata);
  EXPECT_EQ(files[0].camera, "Sony A7");
  // A file with metadata of its own keeps its camera, even beside a sibling that comes first.
  EXPECT_EQ(files[1].camera, "iPhone 15");
  // A.JPG is the first file with metadata under this name, so its camera and preset replace the
  // guess together.
  EXPECT_EQ(files[2].camera, "Sony A7");
  EXPECT_EQ(files[2].presetID, "sony");
  // Siblings are matched without regard to case, so a.arw belongs to A.JPG; the A.ARW below lies
  // in another folder and gets nothing.
  EXPECT_EQ(files[3].camera, "Sony A7");
  EXPECT_FALSE(files[4].camera);
  EXPECT_EQ(files[5].camera, "GoPro Hero 12");
  // The preset is taken over even when the sibling has none, so the old gopro preset can't stay
  // behind with a camera it wasn't set for.
  EXPECT_FALSE(files[5].presetID);
}

}  // namespace
}  // namespace vessik
