/*
 * Checks the operations with which a tidy touches the disk: telling camera cards apart, verified
 * copies, moves inside a root, removing emptied folders and comparing contents. Each test works on
 * real files in its own temporary folder and looks at what is left there afterwards.
 * Tidy::moveFile reports an expected refusal as a sentence and success as nullopt, while a copy
 * that fails or is stopped throws. Above all, a refused or failed operation must leave the files
 * as they were.
 */
#include "engine/tidy/tidy_file_ops.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"
#include "engine/tidy/tidy_error.hpp"
#include "engine/tidy/tidy_plan_records.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // A directory iterator gives names in no fixed order. It throws for a missing folder, so a check
  // that a folder has no entries also shows that the folder exists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TidyFileOps, AnyFolderOnAVolumeWhoseTopHoldsDcimIsACard) {
  TempDir dir;
  fs::create_directories(dir / "card/DCIM/100GOPRO");
  fs::create_directories(dir / "card/Clips");
  fs::create_directories(dir / "drive/Photos/DCIM");
  // card and drive are listed as mount points. DCIM counts only directly below one, so
  // drive/Photos/DCIM doesn't make drive a card.
  auto mounts = test::fakeMounts(dir, {dir / "card", dir / "drive"});
  EXPECT_TRUE(Tidy::isCameraCard(dir / "card", mounts));
  EXPECT_TRUE(Tidy::isCameraCard(dir / "card/Clips", mounts));
  EXPECT_TRUE(Tidy::isCameraCard(dir / "card/DCIM/100GOPRO", mounts));
  EXPECT_FALSE(Tidy::isCameraCard(dir / "drive/Photos", mounts));
  EXPECT_FALSE(Tidy::isCameraCard(dir / "drive", mounts));
  // When the mount table can't be read the answer is no, even for a folder that does hold DCIM.
  MountRoots unreadable({}, dir / "missing");
  EXPECT_FALSE(Tidy::isCameraCard(dir / "card", unreadable));
}

/// Counts syncs and, when asked, spoils the first byte of every file it syncs.
class SpoilingOps : public FileOps {
 public:
  bool spoil = false;
  int syncs = 0;
  int fullSync(int fd) override {
    ++syncs;
    // Linux lists open descriptors as links under /proc/self/fd, which leads back to the file's
    // path. The damage comes after the bytes were written and before they are read back, so the
    // check has something to find.
    if (spoil) damageFirstByte(fs::read_symlink("/proc/self/fd/" + std::to_string(fd)));
    return FileOps::fullSync(fd);
  }
};

TEST(TidyFileOps, AVerifiedCopyAppearsOnlyWhenItsReadBackMatches) {
  TempDir dir;
  // 20 << 20 is 20,971,520 bytes. The single y makes the digest depend on where each byte lies.
  std::string bytes(20 << 20, 'x');
  bytes[12345] = 'y';
  writeFile(dir / "src/clip.mp4", bytes);
  test::setModificationTime(dir / "src/clip.mp4", 1714731300.0);
  RunControl control;
  SpoilingOps ops;
  // Declared after ops, so it is destroyed first and never refers to a dead object.
  ScopedFileOps scoped(ops);
  std::string digest = Tidy::copyVerified(dir / "src/clip.mp4", dir / "dst/a/clip.mp4", control);
  EXPECT_EQ(digest, sha256Hex(bytes));
  EXPECT_EQ(readFile(dir / "dst/a/clip.mp4"), bytes);
  EXPECT_EQ(fileModificationDate(dir / "dst/a/clip.mp4"), Date{1714731300.0});
  // One entry means that no temporary name is left beside the finished copy.
  EXPECT_EQ(entries(dir / "dst/a"), (std::vector<std::string>{"clip.mp4"}));

  ops.spoil = true;
  // The good copy above has already synced, so the count starts again from zero.
  ops.syncs = 0;
  try {
    Tidy::copyVerified(dir / "src/clip.mp4", dir / "dst/b/clip.mp4", control);
    FAIL() << "a copy that never matches must fail";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EIO);
  }
  // With each sync spoiling the file, the copy syncs three times before it gives up with an I/O
  // error.
  EXPECT_EQ(ops.syncs, 3);
  EXPECT_TRUE(entries(dir / "dst/b").empty());
}

TEST(TidyFileOps, AStoppedCopyLeavesNothingBehind) {
  TempDir dir;
  writeFile(dir / "src.bin", std::string(100, 'z'));
  RunControl control;
  control.stop();
  EXPECT_THROW(Tidy::copyVerified(dir / "src.bin", dir / "out/src.bin", control), TidyError);
  EXPECT_TRUE(entries(dir / "out").empty());
  // The first control stays stopped for good here, so a new one is passed to make the missing
  // source the cause of the error.
  EXPECT_THROW(Tidy::copyVerified(dir / "missing", dir / "out/m", RunControl()), std::exception);
  EXPECT_TRUE(entries(dir / "out").empty());
}

TEST(TidyFileOps, MovesNeverReplaceAnotherFile) {
  TempDir dir;
  const fs::path& root = dir.path();
  writeFile(root / "a.jpg", "aaaa");
  writeFile(root / "b.jpg", "bbbb");
  // The last argument is the size the plan recorded. It matches the 4 bytes of a.jpg, so the taken
  // name is the reason for the refusal.
  EXPECT_EQ(Tidy::moveFile(root, "a.jpg", "b.jpg", 4), "a different file took the name b.jpg");
  EXPECT_EQ(readFile(root / "a.jpg"), "aaaa");
  EXPECT_EQ(readFile(root / "b.jpg"), "bbbb");
  // The file has 4 bytes but the plan says 3, so it is taken for a changed file and stays where it
  // is.
  EXPECT_EQ(Tidy::moveFile(root, "a.jpg", "x/y/a.jpg", 3), "changed since the plan");
  EXPECT_EQ(Tidy::moveFile(root, "a.jpg", "x/y/a.jpg", 4), std::nullopt);
  EXPECT_EQ(readFile(root / "x/y/a.jpg"), "aaaa");
  EXPECT_EQ(Tidy::moveFile(root, "a.jpg", "x/y/a.jpg", 4), std::nullopt);  // already there
  // The repeated move above succeeds because the destination is there; here neither end exists, so
  // there is nothing to count as done.
  EXPECT_EQ(Tidy::moveFile(root, "gone.jpg", "x/gone.jpg", 4), "not there any more");
}

TEST(TidyFileOps, ACaseOnlyMoveHopsAndNeverStrandsOrReplaces) {
  TempDir dir;
  const fs::path& root = dir.path();
  writeFile(root / "IMG_A.jpg", "photo");
  // On a volume that ignores case the new name already leads to the source itself, so the usual
  // check for a taken name must not refuse this move. The single entry afterwards shows that no
  // name from in between remains.
  EXPECT_EQ(Tidy::moveFile(root, "IMG_A.jpg", "img_a.JPG", 5), std::nullopt);
  EXPECT_EQ(entries(root), (std::vector<std::string>{"img_a.JPG"}));

  // On a volume that tells case apart, another file may hold the other spelling.
  writeFile(root / "IMG_A.jpg", "other");
  // Both files have 5 bytes, so size can't tell them apart; mistaking one for the other would lose
  // a file.
  EXPECT_EQ(Tidy::moveFile(root, "img_a.JPG", "IMG_A.jpg", 5),
            "a different file took the name IMG_A.jpg");
  EXPECT_EQ(readFile(root / "IMG_A.jpg"), "other");
  EXPECT_EQ(readFile(root / "img_a.JPG"), "photo");
}

TEST(TidyFileOps, AMoveWhoseFolderCannotBeMadeLeavesTheFile) {
  TempDir dir;
  const fs::path& root = dir.path();
  writeFile(root / "Clip.mp4", "clip");
  writeFile(root / "sub", "a file where a folder must go");
  // The destination's folder cannot be made: nothing moves.
  EXPECT_THROW(Tidy::moveFile(root, "Clip.mp4", "sub/x/clip.mp4", 4), fs::filesystem_error);
  EXPECT_EQ(entries(root), (std::vector<std::string>{"Clip.mp4", "sub"}));
}

TEST(TidyFileOps, PathsOutsideTheRootAreRefused) {
  TempDir dir;
  writeFile(dir / "outside.jpg", "x");
  writeFile(dir / "root/in.jpg", "x");
  const fs::path root = dir / "root";
  for (const char* bad : {"../outside.jpg", "/etc/passwd", "a/../../outside.jpg", ""}) {
    // Each bad path is tried as source and as destination. outside.jpg exists and has the expected
    // size of 1, so nothing but the path rule can refuse it; a/../../outside.jpg climbs out only
    // once its dots are resolved.
    EXPECT_EQ(Tidy::moveFile(root, bad, "in2.jpg", 1), "not inside the folder") << bad;
    EXPECT_EQ(Tidy::moveFile(root, "in.jpg", bad, 1), "not inside the folder") << bad;
  }
  EXPECT_EQ(readFile(dir / "outside.jpg"), "x");
  EXPECT_EQ(readFile(root / "in.jpg"), "x");
}

TEST(TidyFileOps, EmptyFoldersGoDeepestFirstButNeverTheScope) {
  TempDir dir;
  const fs::path& root = dir.path();
  fs::create_directories(root / "A/B/C");
  writeFile(root / "A/B/.DS_Store", "x");
  fs::create_directories(root / "K");
  writeFile(root / "K/.hidden", "x");
  // The paths are files that have gone, and their parent folders are the candidates. C is empty
  // and goes first; then B holds nothing but .DS_Store, which doesn't count as content. A is the
  // scope and stays. The result is sorted by path, not by order of removal.
  EXPECT_EQ(Tidy::removeEmptyFolders(root, {"A/B/C/x.jpg", "A/y.jpg", "K/z.jpg"}, "A"),
            (std::vector<std::string>{"A/B", "A/B/C"}));
  EXPECT_TRUE(fs::exists(root / "A"));
  EXPECT_TRUE(fs::exists(root / "K"));
  // A is no longer the scope and can go now, while .hidden still keeps K.
  EXPECT_EQ(Tidy::removeEmptyFolders(root, {"K/z.jpg", "A/q.jpg"}, ""),
            (std::vector<std::string>{"A"}));
  EXPECT_FALSE(Tidy::removeIfEmpty(root / "missing"));
  // Three parts come before two whatever their letters; at equal depth byte order decides, where B
  // comes before a.
  EXPECT_TRUE(Tidy::deeperFirst("a/b/c", "z/y"));
  EXPECT_TRUE(Tidy::deeperFirst("B", "a"));
}

TEST(TidyFileOps, SameContentComparesBytesOrTheFileItself) {
  TempDir dir;
  writeFile(dir / "a.jpg", "one");
  writeFile(dir / "b.jpg", "one");
  writeFile(dir / "c.jpg", "two");
  TidyFile a = test::tidyFile("a.jpg", 3);
  EXPECT_TRUE(Tidy::sameContent(dir / "./a.jpg", a, dir.path()));
  EXPECT_TRUE(Tidy::sameContent(dir / "b.jpg", a, dir.path()));
  EXPECT_FALSE(Tidy::sameContent(dir / "c.jpg", a, dir.path()));
  EXPECT_FALSE(Tidy::sameContent(dir / "missing", a, dir.path()));
  // a.jpg still holds other bytes on disk, so a true result can come only from the stored digest.
  a.sha256 = sha256Hex("two");  // a recorded digest is trusted
  EXPECT_TRUE(Tidy::sameContent(dir / "c.jpg", a, dir.path()));
}

TEST(TidyFileOps, PathRules) {
  EXPECT_EQ(Tidy::joinPath("", "x.jpg"), "x.jpg");
  EXPECT_EQ(Tidy::joinPath("Trip/May", "x.jpg"), "Trip/May/x.jpg");
  std::set<std::string> folders = {"Trip", "Trip/Day2", "Trips", ""};
  // Trips begins with the same letters but is no subfolder of Trip, so the match has to end at a
  // slash.
  EXPECT_EQ(Tidy::foldersInScope(folders, "Trip"), (std::set<std::string>{"Trip", "Trip/Day2"}));
  EXPECT_EQ(Tidy::foldersInScope(folders, ""), folders);
}

}  // namespace
}  // namespace vessik
