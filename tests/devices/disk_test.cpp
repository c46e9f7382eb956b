// Disk identity through sysfs, the internal flag, drive roots and a folder left behind.

#include <gtest/gtest.h>

#include "devices/devices_fixture.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace vessik {
namespace {

using test::FakeMachine;

TEST(DiskInspector, WholeDiskIdentities) {
  test::TempDir dir;
  FakeMachine machine(dir.path());
  machine.disk("pci0000:00/usb2/2-1/host6/block", "sdb", {"sdb1", "sdb2"}, true);
  machine.disk("pci0000:00/ata1/host0/block", "sda", {"sda1", "sda2"}, false);
  // The order of these calls matters: virtualDevice resolves each slave with canonical, which
  // throws if the slave has no sysfs link yet. So sda comes before dm-0, and dm-0 before dm-1.
  machine.virtualDevice("dm-0", {"sda2"});  // an encrypted partition
  machine.virtualDevice("dm-1", {"dm-0"});  // a logical volume on it
  machine.disk("pci0000:00/ata2/host1/block", "sdc", {}, false);
  machine.disk("pci0000:00/ata3/host2/block", "sdd", {}, false);
  machine.virtualDevice("md0", {"sdc", "sdd"});  // a mirror of two disks
  auto one = machine.media("ONE"), two = machine.media("TWO");
  auto lvm = machine.root() / "home", raid = machine.root() / "raid";
  machine.mount(one, "/dev/sdb1");
  machine.mount(two, "/dev/sdb2");
  machine.mount(lvm, "/dev/dm-1", "ext4");
  machine.mount(raid, "/dev/md0", "ext4");
  DiskInspector inspector(machine.sources);

  EXPECT_EQ(inspector.bsdName(one), std::optional<std::string>("sdb1"));
  EXPECT_EQ(inspector.wholeDiskName("sdb1"), std::optional<std::string>("sdb"));
  EXPECT_EQ(inspector.deviceID(one), std::optional<std::string>("disk:sdb"));
  // Partitions sdb1 and sdb2 are different volumes on one disk, and equal ids are how that shows.
  EXPECT_EQ(inspector.deviceID(two), inspector.deviceID(one));
  // The chain is followed down through the slaves: dm-1 to dm-0, then to the partition sda2, then
  // to its whole disk sda.
  EXPECT_EQ(inspector.deviceID(lvm), std::optional<std::string>("disk:sda"));
  // A mirror has two disks below it but gets a single id, that of sdc, the first of its slaves.
  EXPECT_EQ(inspector.deviceID(raid), std::optional<std::string>("disk:sdc"));
  EXPECT_FALSE(inspector.isInternal(one));
  // Judged by the disk at the bottom of the chain: sda sits on an ata path and its removable file
  // says 0.
  EXPECT_TRUE(inspector.isInternal(lvm));
  EXPECT_FALSE(inspector.deviceID(machine.root() / "missing"));
}

TEST(DiskInspector, FallsBackToTheDeviceNumber) {
  test::TempDir dir;
  FakeMachine machine(dir.path());
  auto share = machine.media("SHARE");
  machine.mount(share, "server:/x", "nfs4");
  auto unknown = machine.media("UNKNOWN");
  machine.mount(unknown, "/dev/sdz1");  // sysfs does not know it
  DiskInspector inspector(machine.sources);
  // Neither mount leads to a disk in the sysfs tree, so the id is built from the device number
  // instead. That number belongs to the real file system under the temporary folder, hence only
  // the prefix is checked.
  for (const auto& path : {share, unknown}) {
    auto id = inspector.deviceID(path);
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->starts_with("dev:")) << *id;
  }
  // Unknown to sysfs: decided by the path (below a removable root: not internal).
  EXPECT_FALSE(inspector.isInternal(unknown));
  // No mount line covers this folder and it lies above the removable root, not below it, so it
  // counts as internal.
  EXPECT_TRUE(inspector.isInternal(machine.root()));
}

TEST(DiskInspector, VolumeRootPathsAndALeftBehindFolder) {
  test::TempDir dir;
  FakeMachine machine(dir.path());
  auto card = machine.media("Card");
  machine.mount(card, "/dev/sdb1");
  auto left = machine.media("Pulled");
  std::filesystem::create_directories(left / "DCIM");
  // The removable root itself is on the system disk in this table.
  test::writeFile(machine.sources.mountInfo, test::readFile(machine.sources.mountInfo) +
                                                 "1 0 254:0 / / rw - ext4 /dev/vda rw\n");
  // The line for / was written past mount(), which rewrites the whole table from its own lines.
  // Calling mount() after this point would drop it.
  DiskInspector inspector(machine.sources);
  // Neither DCIM nor 100GOPRO was created on this card: the root is found from the mount table
  // even for a path that does not exist.
  EXPECT_EQ(inspector.volumeRootPath(card / "DCIM" / "100GOPRO"), card.string());
  EXPECT_EQ(inspector.volumeRootPath(card), card.string());
  EXPECT_EQ(inspector.volumeRootPath(machine.media("")), "/");
  // The folder exists below the removable root but has no mount line of its own, so it belongs to
  // the system volume. Existing is not the same as being mounted.
  EXPECT_EQ(inspector.volumeRootPath(left / "DCIM"), "/");
  EXPECT_EQ(inspector.volumeRootPath(machine.root() / "home"), "/");
  EXPECT_TRUE(inspector.isMounted(card));
  EXPECT_FALSE(inspector.isMounted(left));
}

TEST(DiskInspector, RealMachine) {
  DiskInspector inspector;
  auto id = inspector.deviceID("/");
  ASSERT_TRUE(id);
  // Both forms are accepted because the root of a container may be an overlay with no block device
  // behind it.
  EXPECT_TRUE(id->starts_with("disk:") || id->starts_with("dev:")) << *id;
  EXPECT_EQ(inspector.volumeRootPath("/tmp"), "/");
  EXPECT_TRUE(inspector.freeBytes("/"));
}

}  // namespace
}  // namespace vessik
