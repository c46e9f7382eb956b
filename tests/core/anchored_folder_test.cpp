#include "engine/core/anchored_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// What a write by the anchored path leaves: a folder made below the held one and a file in it.
void writeThrough(const AnchoredFolder& drive, const fs::path& rel, const std::string& bytes) {
  const fs::path file = drive.through(drive.path() / rel);
  fs::create_directories(file.parent_path());
  std::ofstream(file) << bytes;
}

}  // namespace

TEST(AnchoredFolder, MapsPathsBelowTheFolderThroughItsHandleAndBack) {
  test::TempDir dir;
  fs::create_directories(dir / "T9");
  const AnchoredFolder drive(dir / "T9");
  const fs::path handle = drive.handlePath();
  ASSERT_EQ(handle.parent_path(), fs::path("/proc/self/fd"));

  struct Case {
    fs::path given;
    fs::path through;
  };
  const Case cases[] = {
      {dir / "T9", handle},
      {dir / "T9/", handle},
      {dir / "T9/2024/05/a.jpg", handle / "2024/05/a.jpg"},
      {dir / "T90/a.jpg", dir / "T90/a.jpg"},  // a sibling whose name starts the same
      {dir / "a.jpg", dir / "a.jpg"},
      {"relative/a.jpg", "relative/a.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drive.through(c.given), c.through) << c.given;
  }
  EXPECT_EQ(drive.shown(handle / "2024/05/a.jpg"), dir / "T9/2024/05/a.jpg");
  EXPECT_EQ(drive.shown(handle), dir / "T9");
  EXPECT_EQ(drive.shown(dir / "elsewhere"), dir / "elsewhere");

  const AnchoredFolder none;
  EXPECT_FALSE(none.stillThere());
  EXPECT_EQ(none.through(dir / "T9/a"), dir / "T9/a");
  EXPECT_THROW(AnchoredFolder(dir / "missing"), fs::filesystem_error);
  test::writeFile(dir / "file", "x");
  EXPECT_THROW(AnchoredFolder(dir / "file"), fs::filesystem_error);
}

TEST(AnchoredFolder, APathBelowAHandleIsSplitIntoTheHandleAndTheRest) {
  struct Case {
    const char* path;
    int handle;
    const char* rest;  // null: the path itself
  };
  const Case cases[] = {
      {"/proc/self/fd/7/2024/05/a.jpg", 7, "2024/05/a.jpg"},
      {"/proc/self/fd/123//a.jpg", 123, "a.jpg"},
      {"/proc/self/fd/7", AT_FDCWD, nullptr},  // the handle's own file, which may be no folder
      {"/proc/self/fd/7/", AT_FDCWD, nullptr},
      {"/proc/self/fd/7x/a.jpg", AT_FDCWD, nullptr},
      {"/proc/self/fd//a.jpg", AT_FDCWD, nullptr},
      {"/proc/self/fd/1234567890/a.jpg", AT_FDCWD, nullptr},
      {"/proc/1/fd/7/a.jpg", AT_FDCWD, nullptr},
      {"/media/T9/a.jpg", AT_FDCWD, nullptr},
      {"relative/a.jpg", AT_FDCWD, nullptr},
  };
  for (const Case& c : cases) {
    const HandleAndRest at = handleAndRest(c.path);
    EXPECT_EQ(at.handle, c.handle) << c.path;
    EXPECT_STREQ(at.rest, c.rest ? c.rest : c.path) << c.path;
  }

  // Opened from the handle, a file is the held folder's after another takes the folder's path.
  test::TempDir dir;
  fs::create_directories(dir / "T9");
  const AnchoredFolder drive(dir / "T9");
  writeThrough(drive, "2024/a.jpg", "photo");
  fs::rename(dir / "T9", dir / "gone");
  test::writeFile(dir / "T9/2024/a.jpg", "other");
  const fs::path file = drive.through(dir / "T9/2024/a.jpg");
  const HandleAndRest at = handleAndRest(file.c_str());
  ASSERT_EQ(at.handle, drive.fd());
  const int fd = ::openat(at.handle, at.rest, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char bytes[8] = {};
  EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
  ::close(fd);
  EXPECT_STREQ(bytes, "photo");
}

TEST(AnchoredFolder, WritesReachTheHeldFolderAfterAnotherTakesItsPath) {
  test::TempDir dir;
  fs::create_directories(dir / "T9");
  AnchoredFolder drive(dir / "T9");
  ASSERT_TRUE(drive.stillThere());

  // The drive goes and an empty folder of the same name stands in its place.
  fs::rename(dir / "T9", dir / "gone");
  EXPECT_FALSE(drive.stillThere());
  fs::create_directories(dir / "T9");
  EXPECT_FALSE(drive.stillThere());

  writeThrough(drive, "2024/05/a.jpg", "photo");
  EXPECT_EQ(test::readFile(dir / "gone/2024/05/a.jpg"), "photo");
  EXPECT_TRUE(fs::is_empty(dir / "T9"));

  // Moving it back is the same folder again.
  fs::remove(dir / "T9");
  fs::rename(dir / "gone", dir / "T9");
  EXPECT_TRUE(drive.stillThere());

  // Moving keeps the handle.
  AnchoredFolder moved = std::move(drive);
  EXPECT_FALSE(drive.isOpen());
  EXPECT_TRUE(moved.stillThere());
}

TEST(AnchoredFolder, ADriveUnmountedLazilyIsNotThereAndItsMountPointGetsNothing) {
  test::TempDir dir;
  const fs::path mountPoint = dir / "T9";
  fs::create_directories(mountPoint);
  auto problems = test::withSmallDrive(mountPoint, "4m", [&]() -> std::string {
    AnchoredFolder drive(mountPoint);
    if (!drive.stillThere()) return "a mounted drive is not there";
    writeThrough(drive, "before.jpg", "one");
    if (::umount2(mountPoint.c_str(), MNT_DETACH) != 0) return "";  // refused: nothing to show
    if (drive.stillThere()) return "the empty mount point counts as the drive";
    // The detached drive still takes the bytes; the folder on the system disk gets none.
    writeThrough(drive, "2024/after.jpg", "two");
    std::string out;
    if (!fs::is_empty(mountPoint)) out += "the mount point folder holds files; ";
    if (test::readFile(drive.handlePath() / "2024/after.jpg") != "two") out += "write lost; ";
    if (test::readFile(drive.handlePath() / "before.jpg") != "one") out += "earlier file lost; ";
    return out;
  });
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*problems, "");
}
