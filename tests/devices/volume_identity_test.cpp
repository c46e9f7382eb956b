// The identity of a drive's file system with or without udev: udev's records first, else the
// device's own superblock, else the number the kernel folds from the UUID (ext4), else none. Images
// made with mkfs.ext4; the mounted ones in a mount namespace of the test's own.

#include "engine/devices/volume_identity.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/sources/same_volume.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Problems;
using vessik::test::TempDir;

namespace {

constexpr const char* uuidA = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
constexpr const char* uuidB = "f0e1d2c3-b4a5-4968-8776-655443322110";

/// An 8 MiB ext4 image labelled T7 with the given UUID; false when mkfs.ext4 is missing.
bool makeImage(const fs::path& image, const std::string& uuid) {
  const std::string quoted = test::shellQuote(image.string());
  return std::system(("truncate -s 8M " + quoted + " && mkfs.ext4 -q -F -L T7 -U " + uuid + " " +
                      quoted + " >/dev/null 2>&1")
                         .c_str()) == 0;
}

std::string majorMinorOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  return fmt::format("{}:{}", major(st.st_dev), minor(st.st_dev));
}

/// What the kernel reports as f_fsid for an ext4 file system of this UUID: its two 64-bit halves,
/// read little-endian, exclusive-or'ed.
std::string foldedFsid(const std::string& uuid) {
  std::string hex;
  for (char c : uuid)
    if (c != '-') hex += c;
  auto half = [&](std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | std::stoul(hex.substr(at + 2 * i, 2), 0, 16);
    return value;
  };
  const std::uint64_t folded = half(0) ^ half(16);
  return fmt::format("fsid:{:08x}{:08x}", static_cast<std::uint32_t>(folded),
                     static_cast<std::uint32_t>(folded >> 32));
}

}  // namespace

// No mount: the table names a real folder's device, and the source is a device udev knows, an
// image file blkid can read, or nothing readable.
TEST(VolumeIdentity, UdevsRecordElseTheDevicesOwnSuperblock) {
  TempDir dir;
  const fs::path folder = fs::canonical(dir.path());
  const fs::path image = folder / "t7.img";
  if (!makeImage(image, uuidA)) GTEST_SKIP() << "mkfs.ext4 is missing";
  const std::string majorMinor = majorMinorOf(folder);
  const fs::path udev = folder / "udev";
  fs::create_directories(udev);

  struct Case {
    const char* what;
    std::string source;
    const char* udevRecord;  // the E: lines of udev's file for the device, nullptr for none
    std::optional<bool> readDevices;
    std::optional<std::string> identity;
  };
  const Case cases[] = {
      {"udev's record", "/dev/vessik-absent", "E:ID_FS_LABEL=T7\nE:ID_FS_UUID=UDEV-UUID\n", true,
       "UDEV-UUID"},
      {"the image's superblock when udev has no record", image.string(), nullptr, true, uuidA},
      {"the image's superblock when udev's record has no UUID", image.string(),
       "E:ID_FS_LABEL=T7\n", true, uuidA},
      {"a made-up machine reads no device", image.string(), nullptr, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(udev);
    fs::create_directories(udev);
    if (c.udevRecord) test::writeFile(udev / ("b" + majorMinor), c.udevRecord);
    DeviceSources sources;
    sources.mountInfo = folder / "mountinfo";
    sources.udevData = udev;
    sources.readDevices = c.readDevices;
    test::writeFile(sources.mountInfo, fmt::format("30 1 {} / {} rw - ext4 {} rw\n", majorMinor,
                                                   folder.string(), c.source));
    EXPECT_EQ(DiskInspector(sources).volumeUUID(folder / "udev"), c.identity);
  }
}

// Two ext4 drives of one name taking turns at one folder, on a machine without udev records: each
// is told by its own identity, through the folder and through a handle held on it, and a tmpfs in
// their place has none.
TEST(VolumeIdentity, TwoDrivesOfOneNameAtOneFolderAreToldApartWithoutUdev) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  const fs::path imageA = root / "a.img";
  const fs::path imageB = root / "b.img";
  if (!makeImage(imageA, uuidA) || !makeImage(imageB, uuidB))
    GTEST_SKIP() << "mkfs.ext4 is missing";
  const fs::path point = root / "media" / "T7";
  fs::create_directories(point);
  fs::create_directories(root / "udev");
  const auto mountImage = [&](const fs::path& image) {
    return std::system(("mount -o loop " + test::shellQuote(image.string()) + " " +
                        test::shellQuote(point.string()) + " 2>/dev/null")
                           .c_str()) == 0;
  };

  auto result = test::inChildProcess(
      [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mountImage(imageA) && ::umount2(point.c_str(), MNT_DETACH) == 0;
      },
      [&] {
        Problems p;
        DeviceSources sources;  // the system's mount table, but no udev records
        sources.udevData = root / "udev";
        const DiskInspector inspector(sources);
        const struct {
          const fs::path& image;
          const char* uuid;
        } turns[] = {{imageA, uuidA}, {imageB, uuidB}, {imageA, uuidA}};
        for (const auto& turn : turns) {
          p.check(mountImage(turn.image), "mounted " + turn.image.string());
          p.check(inspector.volumeUUID(point) == std::optional<std::string>(turn.uuid),
                  std::string("the drive is told by its superblock: ") +
                      inspector.volumeUUID(point).value_or("none"));
          p.check(inspector.volumeUUID(point / ".") == std::optional<std::string>(turn.uuid),
                  "a path below it is told the same");
          p.check(derivedFileSystemID(point) == foldedFsid(turn.uuid),
                  "the kernel's number is folded from that UUID: " +
                      derivedFileSystemID(point).value_or("none"));
          p.check(::umount2(point.c_str(), MNT_DETACH) == 0, "unmounted");
        }
        p.check(::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") == 0, "tmpfs mounted");
        p.check(!inspector.volumeUUID(point), "a tmpfs has no identity");
        return p.text;
      });
  if (!result) GTEST_SKIP() << "no private mount namespace or loop device here";
  EXPECT_EQ(*result, "");
}

// The forms one drive's identity is read in: its UUID (udev, or the superblock for whoever can
// read the device) and the number the kernel folds from it (for a user who cannot). Each form
// names that drive and no other.
TEST(VolumeIdentity, EveryFormOfOneDriveNamesItAndNoOther) {
  const std::string foldedA = foldedFsid(uuidA);
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {uuidA, uuidA, true},
      {uuidA, foldedA, true},
      {foldedA, uuidA, true},
      {foldedA, foldedA, true},
      {uuidB, foldedA, false},
      {foldedA, foldedFsid(uuidB), false},
      {uuidA, uuidB, false},
      {"ABCD-1234", foldedA, false},  // a FAT serial has no folded form
      {"not-a-uuid-at-all-but-36-characters", foldedA, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameVolume(c.a, c.b), c.same) << c.a << " and " << c.b;
  }
}

// The same ext4 drive without udev records, read by root (the UUID in its superblock) and by a
// user who cannot read the device (the kernel's number): a job that saved the drive one way finds
// it again the other way, and another drive at the folder stays another drive.
TEST(VolumeIdentity, OneDriveIsTheSameDriveForRootAndForAUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  const fs::path image = root / "a.img";
  if (!makeImage(image, uuidA)) GTEST_SKIP() << "mkfs.ext4 is missing";
  // The user may reach the drive's folder, but not read the device behind it.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path point = root / "media" / "T7";
  fs::create_directories(point);
  fs::create_directories(root / "udev");

  auto result = test::inChildProcess(
      [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               std::system(("mount -o loop " + test::shellQuote(image.string()) + " " +
                            test::shellQuote(point.string()) + " 2>/dev/null")
                               .c_str()) == 0;
      },
      [&] {
        Problems p;
        DeviceSources sources;  // the system's mount table, but no udev records
        sources.udevData = root / "udev";
        const DiskInspector inspector(sources);
        const std::optional<std::string> asRoot = inspector.volumeUUID(point);
        p.check(asRoot == std::optional<std::string>(uuidA), "root reads the UUID");
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
          return std::string("could not become a user");
        }
        const std::optional<std::string> asUser = inspector.volumeUUID(point);
        p.check(asUser == foldedFsid(uuidA),
                "a user reads the kernel's number: " + asUser.value_or("none"));
        p.check(holdDrive(point, inspector, asRoot).has_value(),
                "the drive saved by root is held by a user");
        p.check(!holdDrive(point, inspector, std::string(uuidB)).has_value(),
                "another drive's UUID is not this drive");
        std::optional<AnchoredFolder> held = holdDrive(point, inspector, asRoot);
        p.check(held && stillLeadsToHeld(*held, inspector), "the held drive is still there");
        return p.text;
      });
  if (!result) GTEST_SKIP() << "no private mount namespace or loop device here";
  EXPECT_EQ(*result, "");
}
