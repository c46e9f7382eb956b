/*
 * Checks how walkDrive sorts a folder tree into files to mirror and folders passed over whole,
 * with the total size of each. Most tests build a small tree in a temporary folder, run it through
 * listDriveAt and compare the resulting Listing, order included. Names that are neither listed nor
 * skipped simply leave no trace, except for links off the drive, circles and undecodable names,
 * which are logged and counted through LogCapture.
 */
#include "engine/mirror/drive_walk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::TempDir;
using vessik::test::writeFile;

namespace {

// Gathers the two lists that walkDrive fills through its reference parameters, so a test can
// compare them together. paths() drops the sizes for tests that care only about which files are
// listed and in what order.
struct Listing {
  std::vector<MirrorSkip> skips;
  std::vector<MirrorFile> files;

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
  }
};

// The empty prefix makes the listed paths relative to the root itself.
Listing listDriveAt(const fs::path& root) {
  Listing listing;
  walkDrive(root, "", listing.skips, listing.files);
  return listing;
}

// Collects log lines while it is in scope. The sink holds this object's address, so the destructor
// has to clear it, and the object must stay where it was built.
class LogCapture {
 public:
  LogCapture() {
    setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { setLogSink({}); }
  std::vector<std::string> lines;
};

}  // namespace

// The order is by byte value, so capitals precede small letters: A (65) comes before a (97), and
// inside A the folder B comes before z.jpg.
TEST(DriveWalk, ListsDepthFirstInPlainStringOrder) {
  TempDir drive;
  writeFile(drive / "b.jpg", "bb");
  writeFile(drive / "a.jpg", "a");
  writeFile(drive / "A/z.jpg", "zzz");
  writeFile(drive / "A/B/c.jpg", "c");
  Listing listing = listDriveAt(drive.path());
  EXPECT_EQ(listing.files,
            (std::vector<MirrorFile>{
                {"A/B/c.jpg", 1, {}}, {"A/z.jpg", 3, {}}, {"a.jpg", 1, {}}, {"b.jpg", 2, {}}}));
  EXPECT_TRUE(listing.skips.empty());
}

TEST(DriveWalk, LeavesOutTheSystemsOwnFilesHiddenNamesAndEmptyFiles) {
  TempDir drive;
  struct Case {
    const char* path;
    bool listed;
  };
  // The near misses mark the edges of each rule. The notes folder is left out only at the drive's
  // top, the manifest and moves files at both depths, and the manifest only in its exact case. The
  // partial suffix counts only at the very end of a name.
  const Case cases[] = {
      {"empty.jpg", false},
      {"one.jpg", true},
      {".hidden.jpg", false},
      {"Sub/.DS_Store", false},
      {".Trashes/x.jpg", false},
      {"Vessik Notes/notes.json", false},
      {"Sub/Vessik Notes/kept.json", true},
      {"vessik-manifest.json", false},
      {"Sub/vessik-manifest.json", false},
      {"Vessik-Manifest.json", true},
      {"vessik-moves.json", false},
      {"Sub/vessik-moves.json", false},
      {"clip.mov.vessik-partial", false},
      {"Sub/clip.vessik-partial.mov", true},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // Only empty.jpg is written without content, so its absence from the list can come from
    // nothing but its size.
    writeFile(drive / c.path, std::string(c.path) == "empty.jpg" ? "" : "x");
    if (c.listed) expected.push_back(c.path);
  }
  // Sorting whole paths gives the same order as the walk here, because Sub is the only folder with
  // listed files.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listDriveAt(drive.path()).paths(), expected);
}

// The rule for the top-level name applies to a folder; a plain file of that name is the user's
// own.
TEST(DriveWalk, AFileNamedLikeTheNotesFolderIsListed) {
  TempDir drive;
  writeFile(drive / "Vessik Notes", "n");
  EXPECT_EQ(listDriveAt(drive.path()).paths(), std::vector<std::string>{"Vessik Notes"});
}

// Inside a skipped folder all files count, hidden ones too: 5 bytes for main.db, 3 for .hidden and
// 0 for the empty file make 8, plus the link. A package is recognised at either depth, while
// Library is skipped only at the top, so Photos/Library/photo.jpg is listed. A package of size 0
// is still reported.
TEST(DriveWalk, PackagesAndSystemFoldersAreTakenWholeWithTheirTotalSize) {
  TempDir drive;
  writeFile(drive / "Trip.PhotosLibrary/database/main.db", "12345");
  writeFile(drive / "Trip.PhotosLibrary/.hidden", "123");
  writeFile(drive / "Trip.PhotosLibrary/originals/empty", "");
  fs::create_symlink("/etc/passwd", drive / "Trip.PhotosLibrary/link");
  // A symbolic link's own size is the length of its target text, 11 here. Following the link would
  // add the size of the file it points to instead.
  const auto linkSize = static_cast<std::int64_t>(std::string("/etc/passwd").size());
  writeFile(drive / "Library/Caches/a", "1234567");
  writeFile(drive / "$RECYCLE.BIN/S-1/x.jpg", "12");
  writeFile(drive / "Photos/Library/photo.jpg", "p");
  writeFile(drive / "Photos/Edit.app/Contents/bin", "1");
  writeFile(drive / "Photos/Empty.fcpbundle/.keep", "");

  Listing listing = listDriveAt(drive.path());
  EXPECT_EQ(listing.skips, (std::vector<MirrorSkip>{{"$RECYCLE.BIN", 2},
                                                    {"Library", 7},
                                                    {"Photos/Edit.app", 1},
                                                    {"Photos/Empty.fcpbundle", 0},
                                                    {"Trip.PhotosLibrary", 8 + linkSize}}));
  EXPECT_EQ(listing.paths(), std::vector<std::string>{"Photos/Library/photo.jpg"});
}

TEST(DriveWalk, LeftAloneRules) {
  struct Case {
    const char* folder;
    bool leftAlone;
  };
  // Folder names such as Library count only at the top of a volume and in exact case. Package
  // extensions count at any of the depths tried here, without regard to case, but only as the last
  // extension: notes.bundle.txt and a folder plainly called app are ordinary.
  const Case cases[] = {
      {"/Volumes/Drive/Library", true},
      {"/Volumes/Drive/Photos/Library", false},
      {"/Volumes/Drive/library", false},
      {"/System", true},
      {"/a/b/c/d/Trip.PhotosLibrary", true},
      {"/a/b/c/d/Tool.BUNDLE", true},
      {"/a/b/c/d/notes.bundle.txt", false},
      {"/a/b/c/d/Plain", false},
      {"/a/b/c/d/app", false},
  };
  for (const auto& c : cases) {
    fs::path folder = c.folder;
    EXPECT_EQ(isLeftAlone(folder, folder.filename().string()), c.leftAlone) << c.folder;
  }
  // Pins the length of both lists, so adding or removing a name fails here and has to be changed
  // on purpose.
  EXPECT_EQ(leftAloneFolders().size(), 8u);
  EXPECT_EQ(packageExtensions().size(), 20u);
}

// An unreadable folder does not throw and is not reported as a skip; the caller sees the same as
// for an empty one.
TEST(DriveWalk, AFolderThatCannotBeReadContributesNothing) {
  TempDir drive;
  Listing listing = listDriveAt(drive / "not-there");
  EXPECT_TRUE(listing.files.empty());
  EXPECT_TRUE(listing.skips.empty());
}

// A link to a folder on the drive is walked under the link's path, so clip.mov is listed twice, as
// A/to-b/clip.mov and B/clip.mov. The link to a file is listed with size 9, the length of the text
// photo.jpg, not the 2 bytes it leads to. The broken link is dropped without a log line, which is
// why three lines and not four are expected.
TEST(DriveWalk, LinksAreFollowedOnTheDriveButNeverInCirclesOrOffIt) {
  TempDir outside;
  writeFile(outside / "secret.txt", "not for the other drive");
  TempDir drive;
  writeFile(drive / "A/photo.jpg", "ph");
  writeFile(drive / "B/clip.mov", "clip");
  fs::create_symlink("..", drive / "A/up");                // a circle
  fs::create_symlink(drive / "B", drive / "A/to-b");       // another folder on the drive
  fs::create_symlink("photo.jpg", drive / "A/same.jpg");   // a file on the drive
  fs::create_symlink("gone.jpg", drive / "A/broken.jpg");  // leads nowhere
  fs::create_symlink(outside.path(), drive / "A/out");     // off the drive
  fs::create_symlink(outside / "secret.txt", drive / "A/secret.txt");

  LogCapture log;
  Listing listing = listDriveAt(drive.path());
  EXPECT_EQ(listing.files, (std::vector<MirrorFile>{{"A/photo.jpg", 2, {}},
                                                    {"A/same.jpg", 9, {}},  // the link's own size
                                                    {"A/to-b/clip.mov", 4, {}},
                                                    {"B/clip.mov", 4, {}}}));
  EXPECT_EQ(log.lines.size(), 3u);  // the circle and the two links off the drive
}

TEST(DriveWalk, NamesThatAreNotUtf8AreSkippedAndLogged) {
  TempDir drive;
  writeFile(drive / "bad\xff.jpg", "x");
  writeFile(drive / "good.jpg", "x");
  LogCapture log;
  EXPECT_EQ(listDriveAt(drive.path()).paths(), std::vector<std::string>{"good.jpg"});
  ASSERT_EQ(log.lines.size(), 1u);
  // The log shows the bad byte as the four characters \xff, so the line itself stays valid text.
  EXPECT_THAT(log.lines[0], testing::HasSubstr("bad\\xff.jpg"));
}

// The second argument is put before each path, so a walk of the DCIM folder still gives paths as
// seen from the drive's top.
TEST(DriveWalk, AWalkStartedBelowTheRootPrefixesItsPaths) {
  TempDir drive;
  writeFile(drive / "DCIM/100/a.jpg", "a");
  Listing listing;
  walkDrive(drive / "DCIM", "DCIM", listing.skips, listing.files);
  EXPECT_EQ(listing.paths(), std::vector<std::string>{"DCIM/100/a.jpg"});
}
