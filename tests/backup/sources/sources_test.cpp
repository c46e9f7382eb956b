/*
 * Checks what a run reads from: folders as sources, the choice between a device and a folder,
 * camera names taken from photos, and the listing of a backup drive. Each test builds a small tree
 * in a temporary folder where it needs files, and compares whole listings, so order and hidden
 * entries count as much as the files themselves. FolderSource gives its listing alone or together
 * with a snapshot of the card, and both ways must agree.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "backup/camera/camera_fixtures.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/backup/sources/folder_source.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/vessik_engine.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

TEST(FolderSource, IsAvailableOnlyForAFolder) {
  test::TempDir dir;
  test::writeFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_directory_symlink(dir / "folder", dir / "link");
  EXPECT_TRUE(FolderSource(dir / "folder").isAvailable());
  EXPECT_TRUE(FolderSource(dir / "link").isAvailable());
  EXPECT_FALSE(FolderSource(dir / "file").isAvailable());
  EXPECT_FALSE(FolderSource(dir / "missing").isAvailable());
  EXPECT_EQ(FolderSource(dir / "folder").name(), (dir / "folder").string());
  EXPECT_FALSE(FolderSource(dir / "folder").isPhone());
}

TEST(FolderSource, ListsVisibleFilesInPlainOrderAndCountsHiddenOnes) {
  test::TempDir card;
  test::writeFile(card / "DSC0001.JPG", "12345");
  // Half a second is exact in a double, so a date cut to whole seconds would show below.
  test::setModificationTime(card / "DSC0001.JPG", 1717400000.5);
  test::writeFile(card / "DCIM/100/b.jpg", "b");
  test::writeFile(card / "DCIM/100/B.jpg", "B");
  test::writeFile(card / "DCIM/100/._B.jpg", "apple double");
  test::writeFile(card / ".DS_Store", "finder");
  for (int i = 0; i < 3; ++i) test::writeFile(card / (".Trashes/x" + std::to_string(i)), "t");

  SourceListing listing = FolderSource(card.path()).listFiles();
  std::vector<std::string> rels;
  for (const auto& file : listing.files) rels.push_back(file.rel);
  // Order is by byte value: "DCIM" comes before "DSC0001" because C is below S, and "B.jpg" before
  // "b.jpg" because capitals are below small letters.
  EXPECT_EQ(rels, (std::vector<std::string>{"DCIM/100/B.jpg", "DCIM/100/b.jpg", "DSC0001.JPG"}));
  // Three visible files plus five hidden ones: ._B.jpg, .DS_Store and the three inside the hidden
  // folder .Trashes, whose own names are plain.
  EXPECT_EQ(listing.total, 3 + 5);

  const SourceFile& top = listing.files[2];
  EXPECT_EQ(top.name, "DSC0001.JPG");
  EXPECT_EQ(top.size, 5);
  EXPECT_DOUBLE_EQ(top.fileDate.secondsSince1970, 1717400000.5);
  EXPECT_FALSE(top.captureDate || top.fingerprint || top.group || top.place);
  EXPECT_EQ(listing.files[0].name, "B.jpg");
}

TEST(FolderSource, ALinkedFileHasTheSizeOfTheFileItLeadsTo) {
  test::TempDir dir;
  test::writeFile(dir / "elsewhere/photo.jpg", std::string(1000, 'p'));
  fs::create_directory(dir / "card");
  fs::create_symlink(dir / "elsewhere/photo.jpg", dir / "card/photo.jpg");
  SourceListing listing = FolderSource(dir / "card").listFiles();
  ASSERT_EQ(listing.files.size(), 1u);
  // The size of the photo, not of the link, whose own size would be the length of the path it
  // holds.
  EXPECT_EQ(listing.files[0].size, 1000);
}

TEST(FolderSource, SnapshotThenListGivesWhatSnapshotAndListFilesGive) {
  test::TempDir dir;
  test::writeFile(dir / "elsewhere/photo.jpg", std::string(1000, 'p'));
  test::setModificationTime(dir / "elsewhere/photo.jpg", 1717400000.25);
  test::writeFile(dir / "card/DCIM/100/A.JPG", "a");
  test::writeFile(dir / "card/.hidden", "h");
  fs::create_symlink(dir / "elsewhere/photo.jpg", dir / "card/photo.jpg");
  const FolderSource source(dir / "card");
  std::vector<CardSnapshot> taken;
  const SourceListing listing =
      source.snapshotThenList([&](CardSnapshot snapshot) { taken.push_back(snapshot); });
  // The callback must run exactly once. The card is not touched after that, so a snapshot and a
  // listing taken separately afterwards have to equal the ones from the combined call.
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], source.snapshot());
  EXPECT_EQ(taken[0].count, 2);
  EXPECT_EQ(listing, source.listFiles());
  ASSERT_EQ(listing.files.size(), 2u);
  // The hidden file is in the total but not in the snapshot's count of 2 or in the two files
  // listed.
  EXPECT_EQ(listing.total, 3);
  // "DCIM/100/A.JPG" sorts before "photo.jpg", so index 1 is the link, with the size and date of
  // the file it leads to.
  EXPECT_EQ(listing.files[1].size, 1000);
  EXPECT_DOUBLE_EQ(listing.files[1].fileDate.secondsSince1970, 1717400000.25);
}

TEST(FolderSource, FileURLStaysInsideTheRoot) {
  FolderSource source("/media/me/Card");
  EXPECT_EQ(source.fileURL(SourceFile("DCIM/A.JPG", std::nullopt, 1, std::nullopt, Date{}), "/s"),
            fs::path("/media/me/Card/DCIM/A.JPG"));
  // One path climbs out at once, one is absolute, one goes down a folder and up two, and the empty
  // one names no file below the root.
  for (const char* rel : {"../etc/passwd", "/etc/passwd", "DCIM/../../x", ""}) {
    EXPECT_THROW(source.fileURL(SourceFile(rel, "x", 1, std::nullopt, Date{}), "/s"), FileReadError)
        << rel;
  }
}

TEST(RunRequest, MediaSourceIsTheDeviceOrAFolderOverTheSource) {
  RunRequest request;
  request.source = "/media/me/Card";
  auto folder = std::dynamic_pointer_cast<FolderSource>(request.mediaSource());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->root(), fs::path("/media/me/Card"));
  auto phone = std::make_shared<FolderSource>("/elsewhere");
  // The source folder stays set, so this also shows that the device wins when both are there.
  request.device = phone;
  EXPECT_EQ(request.mediaSource(), phone);
}

TEST(NoEmbeddedDates, NamesTheCameraOfJpegAndCr3PhotosOnly) {
  using namespace test::camera;
  test::TempDir dir;
  // The lengths are given because a string built from a plain literal ends at the first zero byte;
  // the text in the block includes that zero, and the names read back do not.
  std::string exif = jpegWithExif(tiffBlock(
      Order::big, {{makeTag, std::string("Canon\0", 6)}, {modelTag, std::string("R5\0", 3)}}));
  test::writeFile(dir / "IMG_0001.JPG", exif);
  test::writeFile(dir / "IMG_0001.MP4", exif);  // same bytes, but clips are not read
  // The extension is that of a photo but the content is not, which must give no camera and not an
  // error.
  test::writeFile(dir / "IMG_0002.jpeg", "not a photo");

  NoEmbeddedDates dates;
  EXPECT_EQ(dates.cameraMake(dir / "IMG_0001.JPG"), (CameraMake{"Canon", "R5"}));
  EXPECT_EQ(dates.cameraMake(dir / "IMG_0001.MP4"), std::nullopt);
  EXPECT_EQ(dates.cameraMake(dir / "IMG_0002.jpeg"), std::nullopt);
  EXPECT_EQ(dates.cameraMake(dir / "missing.jpg"), std::nullopt);
  EXPECT_EQ(dates.captureDate(dir / "IMG_0001.JPG"), std::nullopt);
  EXPECT_EQ(dates.place(dir / "IMG_0001.JPG"), std::nullopt);
}

TEST(ListDrive, ListsFilesWithSizesAndFoldersTakenWhole) {
  test::TempDir drive;
  test::writeFile(drive / "2024/B.JPG", "bb");
  test::writeFile(drive / "2024/A.JPG", "a");
  test::writeFile(drive / "2024/A.JPG.vessik-partial", "half");
  test::writeFile(drive / "vessik-manifest.json", "{}");
  test::writeFile(drive / "empty.txt", "");
  test::writeFile(drive / ".hidden", "h");
  test::writeFile(drive / "Old.photoslibrary/db/x", "12345");
  test::writeFile(drive / "Vessik Notes/n.json", "n");
  auto listing = VessikEngine::listDrive(drive.path());
  // The partial copy, the manifest, the empty file, the hidden file and the notes folder appear
  // neither here nor among the skips.
  EXPECT_EQ(listing.files, (std::vector<MirrorFile>{{"2024/A.JPG", 1, std::nullopt},
                                                    {"2024/B.JPG", 2, std::nullopt}}));
  // The library is reported as one entry with the bytes inside it, here the 5 of "12345", and its
  // files are not listed singly.
  EXPECT_EQ(listing.skips, (std::vector<MirrorSkip>{{"Old.photoslibrary", 5}}));
  // A drive that is not there gives an empty listing and does not throw.
  EXPECT_TRUE(VessikEngine::listDrive(drive / "missing").files.empty());
}
