/*
 * Checks how a path is matched to the folders under which drives are mounted, and how the mount
 * table decides whether a drive is really there. A MountRoots is made from a list of roots and the
 * path of a mountinfo file, so the tests can hand it a sample table in a temporary folder. Only
 * the test of the system roots reads the machine's own table.
 */
#include "engine/core/mount_roots.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {
const char* const sampleMountInfo =
    "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "40 27 0:45 / /run rw,nosuid - tmpfs tmpfs rw\n"
    "81 27 8:17 / /media/me/My\\040Card rw,nosuid - exfat /dev/sdb1 rw\n"
    "82 27 8:33 / /mnt rw - ext4 /dev/sdc1 rw\n"
    "broken line\n";
}  // namespace

TEST(MountRoots, ParsesMountPointsWithTheirEscapes) {
  // The fifth field of a line is the mount point, where \040 is an octal escape for a space. The
  // line with too few fields is skipped and the others are kept.
  EXPECT_EQ(MountRoots::parseMountInfo(sampleMountInfo),
            (std::vector<fs::path>{"/", "/run", "/media/me/My Card", "/mnt"}));
  EXPECT_TRUE(MountRoots::parseMountInfo("").empty());
}

TEST(MountRoots, TheDeepestRootHoldsAPathStrictlyBelowIt) {
  // The empty root is dropped, leaving four of the five.
  MountRoots roots({"/media/me", "/run/media/me", "/media", "/mnt", ""}, "/nonexistent");
  EXPECT_EQ(roots.roots().size(), 4u);
  EXPECT_EQ(roots.rootHolding("/media/me/Card/DCIM"), fs::path("/media/me"));
  EXPECT_EQ(roots.rootHolding("/media/other/Card"), fs::path("/media"));
  // A root does not hold itself, so /media/me falls to the next one up, /media, which in turn has
  // none above it.
  EXPECT_EQ(roots.rootHolding("/media/me"), fs::path("/media"));
  EXPECT_EQ(roots.rootHolding("/media"), std::nullopt);
  EXPECT_EQ(roots.rootHolding("/mediafiles/x"), std::nullopt);
  EXPECT_EQ(roots.rootHolding("/home/me/Pictures"), std::nullopt);
}

TEST(MountRoots, ADriveCountsOnlyWhileTheMountTableListsItBelowItsRoot) {
  test::TempDir dir;
  test::writeFile(dir / "mountinfo", sampleMountInfo);
  MountRoots roots({"/media/me", "/run/media/me", "/media", "/mnt"}, dir / "mountinfo");
  EXPECT_TRUE(roots.isOnMountedDrive("/media/me/My Card/DCIM"));
  EXPECT_TRUE(roots.isOnMountedDrive("/mnt/backup"));  // a drive mounted on the root itself
  // The deepest mount point holding this path is "/", which lies above the root /media/me, so the
  // folder is only a leftover on the system disk.
  EXPECT_FALSE(roots.isOnMountedDrive("/media/me/Gone/DCIM"));  // left behind on "/"
  EXPECT_FALSE(roots.isOnMountedDrive("/run/media/me/Gone"));   // left behind on "/run"
  EXPECT_FALSE(roots.isOnMountedDrive("/home/me"));             // below no root
  EXPECT_EQ(roots.mountPointHolding("/media/me/My Card/x"), fs::path("/media/me/My Card"));

  // A table that cannot be read counts as empty: no exception, and no path is on a drive.
  MountRoots unreadable({"/media"}, dir / "missing");
  EXPECT_TRUE(unreadable.mountPoints().empty());
  EXPECT_FALSE(unreadable.isOnMountedDrive("/media/Card"));
}

TEST(MountRoots, SystemRootsIncludeTheUsersFolders) {
  auto roots = MountRoots::system();
  EXPECT_EQ(roots.mountInfo(), fs::path("/proc/self/mountinfo"));
  // Without this check, size() - 2 below could wrap round to a huge index.
  ASSERT_GE(roots.roots().size(), 2u);
  EXPECT_EQ(roots.roots()[roots.roots().size() - 2], fs::path("/media"));
  EXPECT_EQ(roots.roots().back(), fs::path("/mnt"));
  EXPECT_FALSE(roots.mountPoints().empty());  // the real table lists "/" at least
}

TEST(MountRoots, SameOrBelowComparesWholeComponents) {
  EXPECT_TRUE(isSameOrBelow("/a/b", "/a"));
  EXPECT_TRUE(isSameOrBelow("/a/b/", "/a/b"));
  EXPECT_TRUE(isSameOrBelow("/a", "/"));
  EXPECT_FALSE(isSameOrBelow("/ab", "/a"));
  EXPECT_FALSE(isSameOrBelow("/a", "/a/b"));
  // The ".." is resolved before the comparison, so /a/x/../b counts as /a/b.
  EXPECT_TRUE(isSameOrBelow("/a/x/../b", "/a/b"));
}
