// Listing mounted volumes from a made-up mount table, sysfs and udev, and telling cards apart.

#include <gtest/gtest.h>

#include "devices/devices_fixture.hpp"
#include "engine/devices/volume_listing.hpp"

namespace vessik {
namespace {

using test::FakeMachine;

// Builds a made-up machine in a temporary folder, with a mount table, sysfs disks and udev
// records, and checks what listVolumes makes of it. Each test adds mounts through FakeMachine or
// writes the mount table itself, then lists and looks volumes up by their mount point. Disks are
// set up once for all fixture tests, while mounts belong to the single test. The last test needs
// no machine and parses mount table lines directly.
const MountedVolume* find(const std::vector<MountedVolume>& list, const std::filesystem::path& p) {
  for (const auto& v : list)
    if (v.url == p) return &v;
  // Null when the path is not listed. The tests therefore check the number of volumes before they
  // follow the pointer, which points into the list and is good only as long as the list is.
  return nullptr;
}

class VolumesTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Built from dir, so it must stay declared after it.
  FakeMachine machine{dir.path()};

  void SetUp() override {
    // One disk on each kind of bus: USB, SATA and MMC. The last argument is false for both sda and
    // mmcblk0, yet the MMC card is expected to be ejectable, so that flag alone does not decide
    // it.
    machine.disk("pci0000:00/0000:00:14.0/usb2/2-1/host6/target6:0:0/6:0:0:0", "sdb", {"sdb1"},
                 true);
    machine.disk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "sda",
                 {"sda1", "sda2", "sda3"}, false);
    machine.disk("pci0000:00/0000:00:1c.0/mmc_host/mmc0/mmc0:0001", "mmcblk0", {"mmcblk0p1"},
                 false);
  }

  std::vector<MountedVolume> list(std::set<std::string> copies = {}) {
    // The saved copies' UUIDs are passed as a function, which holds its own copy of the set.
    return listVolumes(machine.sources, [copies] { return copies; });
  }
};

TEST_F(VolumesTest, CardRulesInTheirOrder) {
  // A saved copy's drive with DCIM: not a card.
  auto copy = machine.media("COPY");
  machine.mount(copy, "/dev/sdb1");
  machine.udev("sdb1", {{"ID_FS_UUID", "COPY-UUID"}, {"ID_FS_LABEL", "Backup One"}});
  std::filesystem::create_directories(copy / "DCIM");
  // An internal volume with DCIM: a card.
  auto internal = machine.root() / "data";
  machine.mount(internal, "/dev/sda3", "ext4");
  std::filesystem::create_directories(internal / "DCIM");
  // External, no UUID, a recognised card layout: a card.
  auto layout = machine.media("XDCAM");
  machine.mount(layout, "/dev/mmcblk0p1", "exfat");
  std::filesystem::create_directories(layout / "PRIVATE" / "M4ROOT");
  // DCIM as a plain file is no folder; internal and nothing else: not a card.
  auto plain = machine.root() / "plain";
  machine.mount(plain, "/dev/sda2", "ext4");
  test::writeFile(plain / "DCIM", "x");
  // Read-only, not a card: in neither list.
  auto readOnly = machine.media("RO");
  machine.mount(readOnly, "/dev/sdc1", "iso9660", "ro,nosuid");

  auto volumes = list({"COPY-UUID"});
  // All five mounts are listed, cards or not: the card rules set a flag and drop nothing.
  ASSERT_EQ(volumes.size(), 5u);
  EXPECT_FALSE(find(volumes, copy)->isCard);
  // The udev label wins over the folder name COPY; the XDCAM volume below has no label and is
  // named after its folder.
  EXPECT_EQ(find(volumes, copy)->name, "Backup One");
  EXPECT_EQ(find(volumes, copy)->uuid, std::optional<std::string>("COPY-UUID"));
  EXPECT_TRUE(find(volumes, copy)->isEjectable);
  EXPECT_FALSE(find(volumes, copy)->isInternal);
  EXPECT_TRUE(find(volumes, internal)->isCard);
  EXPECT_TRUE(find(volumes, internal)->isInternal);
  EXPECT_TRUE(find(volumes, layout)->isCard);
  EXPECT_TRUE(find(volumes, layout)->isEjectable);  // MMC
  EXPECT_FALSE(find(volumes, layout)->uuid);
  EXPECT_EQ(find(volumes, layout)->name, "XDCAM");
  EXPECT_FALSE(find(volumes, plain)->isCard);
  EXPECT_TRUE(find(volumes, readOnly)->isReadOnly);
  EXPECT_FALSE(find(volumes, readOnly)->isCard);
  EXPECT_TRUE(find(volumes, copy)->freeBytes && find(volumes, copy)->capacityBytes);

  // Without the saved copy's UUID the same drive is a card.
  EXPECT_TRUE(find(list(), copy)->isCard);
}

TEST_F(VolumesTest, WhatIsNeverListed) {
  machine.mount(machine.media("NAS"), "server:/export", "nfs4");
  machine.mount(machine.media("SHARE"), "//server/share", "cifs");
  machine.mount(machine.media("SSH"), "me@host:", "fuse.sshfs");
  machine.mount(machine.root() / "proc", "proc", "proc");
  machine.mount(machine.root() / "hidden", "/dev/sda2", "ext4");
  machine.udev("sda2", {{"UDISKS_IGNORE", "1"}});
  // The root field is /sub instead of /, which is how the mount table shows a bind mount of a
  // folder.
  machine.mount(machine.root() / "bind", "/dev/sda3", "ext4", "rw",
                "/sub");                                    // part of a file system
  machine.mount(machine.root() / "tmp", "tmpfs", "tmpfs");  // no block device
  // A folder with DCIM but no line in the mount table: what lies under the media folder does not
  // count by itself.
  std::filesystem::create_directories(machine.media("left-behind") / "DCIM");
  machine.mount(machine.media("gone"), "/dev/sdb1");
  // The line stays in the mount table while the folder is gone, so the listing has to cope with a
  // mount point it cannot examine.
  std::filesystem::remove(machine.media("gone"));  // vanished mid-listing

  EXPECT_TRUE(list().empty());
}

TEST_F(VolumesTest, UnparsableLinesAreSkippedAndTheRootIsNeverACard) {
  test::writeFile(machine.sources.mountInfo,
                  "garbage\n\n1 2 3\n28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n");
  auto volumes = list();
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_TRUE(volumes[0].isRoot);
  EXPECT_FALSE(volumes[0].isCard);
  EXPECT_EQ(volumes[0].name, "/");
}

TEST_F(VolumesTest, LaterMountOfOnePointHidesTheEarlier) {
  auto point = machine.media("CARD");
  machine.mount(point, "/dev/sdb1");
  machine.mount(point, "/dev/mmcblk0p1", "exfat", "ro");
  auto volumes = list();
  // Two lines for one mount point give one volume, and read-only shows that it is the second, as
  // the first was mounted without ro.
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_TRUE(volumes[0].isReadOnly);
}

TEST(MountInfoEntries, FieldsAndEscapes) {
  // The first line has two optional fields before the dash; their number varies, so the type and
  // source must be found from the dash and not by position. \040 is an octal space. The third line
  // has a relative mount point and the fourth nothing after the dash, so both are dropped.
  auto entries = MountRoots::parseMountInfoEntries(
      "36 35 98:0 /mnt1 /mnt/My\\040Card rw,noatime master:1 shared:2 - vfat /dev/sdb1 rw\n"
      "37 35 98:1 / /x ro - ext4 /dev/sda1 rw\n"
      "38 35 98:1 / relative rw - ext4 /dev/sda1 rw\n"
      "39 35 98:1 / /y rw -\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].mountPoint, "/mnt/My Card");
  EXPECT_EQ(entries[0].root, "/mnt1");
  EXPECT_EQ(entries[0].fsType, "vfat");
  EXPECT_EQ(entries[0].source, "/dev/sdb1");
  EXPECT_EQ(entries[0].majorMinor, "98:0");
  // The options are those of the mount, before the dash; the rw at the end of the line belongs to
  // the file system and must not hide the ro.
  EXPECT_EQ(entries[1].options, std::vector<std::string>{"ro"});
}

}  // namespace
}  // namespace vessik
