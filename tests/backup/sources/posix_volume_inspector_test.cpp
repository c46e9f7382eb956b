/*
 * Asks POSIXVolumeInspector whether folders are mounted or internal, and for their device ids and
 * space. Staged lays out a removable root and a home in a temporary folder and writes the mount
 * table the inspector is given. The folders are real but the mounts exist only in that table, so
 * no drive has to be attached.
 */
#include "engine/backup/sources/posix_volume_inspector.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// A removable root inside a temporary folder, with a mount table the test writes.
struct Staged {
  test::TempDir dir;
  // Resolved first, so that the roots and the mount points in the table carry no link from the
  // temporary folder's own path. The members below build on one another, so their order matters.
  fs::path base = fs::canonical(dir.path());
  fs::path media = base / "media";
  fs::path home = base / "home";

  // Each call overwrites the one table file, so use an inspector before asking for the next. The
  // table always has the root mount, with id 27; each given point becomes a child of it.
  POSIXVolumeInspector inspector(const std::vector<fs::path>& mountPoints) {
    std::string text = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    for (const auto& point : mountPoints) {
      text += "90 27 8:1 / " + point.string() + " rw - exfat /dev/sdb1 rw\n";
    }
    test::writeFile(base / "mountinfo", text);
    return POSIXVolumeInspector(MountRoots({media / "me", media}, base / "mountinfo"));
  }
};

}  // namespace

TEST(POSIXVolumeInspector, AFolderLeftBehindByAnUnpluggedCardIsNotMounted) {
  Staged s;
  fs::create_directories(s.media / "me/Card/DCIM");
  EXPECT_FALSE(s.inspector({}).isMounted(s.media / "me/Card/DCIM"));
  EXPECT_TRUE(s.inspector({s.media / "me/Card"}).isMounted(s.media / "me/Card/DCIM"));
  // A drive mounted elsewhere below the root does not make this folder mounted.
  EXPECT_FALSE(s.inspector({s.media / "me/Other"}).isMounted(s.media / "me/Card/DCIM"));
  // The card is mounted here but has no such folder: a mount above the path is not enough.
  EXPECT_FALSE(s.inspector({s.media / "me/Card"}).isMounted(s.media / "me/Card/Missing"));
}

TEST(POSIXVolumeInspector, AFolderOutsideTheRootsIsMountedWhenItExists) {
  Staged s;
  fs::create_directories(s.home / "Pictures");
  test::writeFile(s.home / "file", "x");
  auto inspector = s.inspector({});
  EXPECT_TRUE(inspector.isMounted(s.home / "Pictures"));
  EXPECT_FALSE(inspector.isMounted(s.home / "Missing"));
  EXPECT_FALSE(inspector.isMounted(s.home / "file"));
}

TEST(POSIXVolumeInspector, InternalUnlessBelowARemovableRootAfterLinks) {
  Staged s;
  fs::create_directories(s.media / "me/Card");
  fs::create_directories(s.home);
  fs::create_directory_symlink(s.media / "me/Card", s.home / "card-link");
  auto inspector = s.inspector({s.media / "me/Card"});
  EXPECT_FALSE(inspector.isInternal(s.media / "me/Card"));
  EXPECT_FALSE(inspector.isInternal(s.media / "me/Gone/DCIM"));  // not there, still removable
  EXPECT_TRUE(inspector.isInternal(s.home));
  // The link itself lies in home, outside the removable root; it is its target on the card that
  // decides.
  EXPECT_FALSE(inspector.isInternal(s.home / "card-link"));
  EXPECT_TRUE(inspector.isMounted(s.home / "card-link"));
}

TEST(POSIXVolumeInspector, DeviceIdsAndSpaceOfOneVolume) {
  Staged s;
  fs::create_directories(s.home / "a");
  fs::create_directories(s.home / "b");
  auto inspector = s.inspector({});
  auto a = inspector.deviceID(s.home / "a");
  ASSERT_TRUE(a);
  EXPECT_TRUE(std::regex_match(*a, std::regex("dev:[0-9]+")));
  EXPECT_EQ(a, inspector.deviceID(s.home / "b"));
  EXPECT_EQ(inspector.deviceID(s.home / "missing"), std::nullopt);

  auto free = inspector.freeBytes(s.home / "a");
  auto total = inspector.totalBytes(s.home / "a");
  ASSERT_TRUE(free && total);
  EXPECT_GT(*total, 0);
  EXPECT_LE(*free, *total);
  EXPECT_EQ(inspector.freeBytes(s.home / "missing"), std::nullopt);
  EXPECT_EQ(inspector.totalBytes(s.home / "missing"), std::nullopt);
}
