// Another drive of the same name brought up at the folder a tidy looked at, on the same loop
// device: its top folder shows the same device and inode (2 on every ext4 drive), so only the
// drive's identity tells it apart. The tidy ends saying so and touches neither drive. Images made
// with mkfs.ext4; mounted in a mount namespace of the test's own, without udev records.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/devices/disk_inspector.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/move_log.hpp"
#include "engine/tidy/planning.hpp"
#include "engine/tidy/tidy_scan.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::Problems;
using test::TempDir;

const char* const swappedPhotos[] = {"a.jpg", "b.jpg", "c.jpg"};

/// A 96 MiB ext4 image (room for the tidy's reserve) labelled T7 with uuid, holding
/// Incoming/<photo>, each its name and then fill's bytes; false when mkfs.ext4 is missing.
bool makeExt4Drive(const fs::path& image, const fs::path& files, const char* uuid, char fill) {
  for (const std::string name : swappedPhotos) {
    const fs::path file = files / "Incoming" / name;
    test::writeFile(file, name + std::string(4096 - name.size(), fill));
    // Each drive's files from a day of their own, as two cards' shoots are.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * fill));
  }
  const std::string quoted = test::shellQuote(image.string());
  return std::system(("truncate -s 96M " + quoted + " && mkfs.ext4 -q -F -L T7 -U " + uuid +
                      " -d " + test::shellQuote(files.string()) + " " + quoted + " >/dev/null 2>&1")
                         .c_str()) == 0;
}

/// A loop device with a drive's image behind it, kept while this lives and cleared once nothing
/// uses it. -1 when none could be had.
struct LoopSlot {
  explicit LoopSlot(const fs::path& image) {
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
      const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
      if (control < 0) return;
      const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
      ::close(control);
      if (number < 0) return;
      path = "/dev/loop" + std::to_string(number);
      const int device = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
      // Another process may take the same free device first: then the next one.
      if (device >= 0 && file >= 0 && ::ioctl(device, LOOP_SET_FD, file) == 0) {
        loop_info64 info{};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        ::ioctl(device, LOOP_SET_STATUS64, &info);
        fd = device;
      } else if (device >= 0) {
        ::close(device);
      }
      if (file >= 0) ::close(file);
    }
  }
  ~LoopSlot() {
    if (fd >= 0) ::close(fd);
  }
  /// Puts image's bytes on the device: another drive in the same slot.
  bool holdNow(const fs::path& image) const {
    const std::string bytes = test::readFile(image);
    return ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
           ::fsync(fd) == 0;
  }
  bool mountAt(const fs::path& point) const {
    return ::mount(path.c_str(), point.c_str(), "ext4", 0, nullptr) == 0;
  }
  LoopSlot(const LoopSlot&) = delete;
  LoopSlot& operator=(const LoopSlot&) = delete;

  int fd = -1;
  std::string path;
};

/// The drive's files, by relative path, without ext4's own folder.
std::map<std::string, std::string> driveFiles(const fs::path& point) {
  std::map<std::string, std::string> out;
  for (const auto& item : fs::recursive_directory_iterator(point)) {
    const std::string rel = fs::relative(item.path(), point).string();
    if (rel.starts_with("lost+found")) continue;
    out[rel] = item.is_regular_file() ? test::readFile(item) : "folder";
  }
  return out;
}

/// Files by year, their names kept.
TidyOptions yearOptions(TidyMode mode) {
  TidyOptions options;
  options.mode = mode;
  options.pattern = "{yyyy}";
  options.keepNames = true;
  options.timeZone = "UTC";
  options.monthLocale = "en_US_POSIX";
  return options;
}

}  // namespace

// Drive A is scanned at T7 and the plan made; A goes, and drive B ("T7" too, another UUID, the
// same names and sizes, files of another day) comes up in its slot. The tidy in place, or the copy
// from the drive, ends saying another drive is there: B keeps every file where it was, no log, no
// new folder, and the copy's target gets nothing. So too where no identity can be read (a FAT
// drive without udev, as the device unread stands for): the files scanned tell the drives apart.
TEST(TidyDriveSwap, AnotherDriveOfTheSameNumbersAfterTheScanIsRefusedAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  const fs::path imageA = root / "a.img";
  const fs::path imageB = root / "b.img";
  if (!makeExt4Drive(imageA, root / "filesA", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", 'a') ||
      !makeExt4Drive(imageB, root / "filesB", "f0e1d2c3-b4a5-4968-8776-655443322110", 'b')) {
    GTEST_SKIP() << "mkfs.ext4 is missing";
  }
  fs::create_directories(root / "udev");
  const fs::path point = root / "media" / "T7";
  fs::create_directories(point);

  const struct {
    TidyMode mode;
    bool identity;  // the drives' identities can be read
  } cases[] = {{TidyMode::inPlace, true},
               {TidyMode::copy, true},
               {TidyMode::inPlace, false},
               {TidyMode::copy, false}};
  for (const auto& c : cases) {
    const TidyMode mode = c.mode;
    SCOPED_TRACE(std::string(mode == TidyMode::copy ? "copy" : "in place") +
                 (c.identity ? "" : ", no identity"));
    fs::copy_file(imageA, root / "slot.img", fs::copy_options::overwrite_existing);
    const fs::path copies =
        root / ("Copies-" + std::string(toString(mode)) + (c.identity ? "" : "-unknown"));
    auto result = test::inChildProcess(
        [&] {
          return ::unshare(CLONE_NEWNS) == 0 &&
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        },
        [&] {
          const LoopSlot slot(root / "slot.img");
          if (slot.fd < 0 || !slot.mountAt(point)) return std::string("could not mount drive A");
          Problems p;
          DeviceSources sources;  // the system's mount table, no udev records
          sources.udevData = root / "udev";
          sources.readDevices = c.identity;
          const DiskInspector volumes(sources);
          p.check(volumes.volumeUUID(point).has_value() == c.identity, "identity as the case has");
          const MountRoots mounts{{}, "/nonexistent"};
          RunControl control;
          test::FakeCaptureDates dates;
          for (const char* name : swappedPhotos) dates.dates[name] = test::may3();
          const TidyScan scan = Tidy::scan(point, dates, control, {}, &volumes);
          const TidyPlan plan =
              Tidy::plan(scan, copies, yearOptions(mode), mounts, root / "Pictures");
          p.check(plan.moves.size() == 3,
                  "the plan moves the three photos: " + std::to_string(plan.moves.size()));

          if (::umount2(point.c_str(), 0) != 0 || !slot.holdNow(imageB) || !slot.mountAt(point)) {
            return std::string("could not swap the drives");
          }
          const auto before = driveFiles(point);
          p.check(fs::exists(point / "Incoming" / "a.jpg"), "drive B is up at T7");
          Tidy::TidyContext context{control, volumes, mounts, std::nullopt, {}};
          try {
            Tidy::apply(plan, context);
            p.check(false, "the tidy ends in an error");
          } catch (const TidyError& e) {
            p.check(e == TidyError::otherDrive(), "the tidy ends with " + e.message());
          }
          p.check(driveFiles(point) == before, "drive B is left as it was");
          p.check(!fs::exists(MoveLog::fileURL(point)), "drive B gets no move log");
          p.check(!fs::exists(copies) || fs::is_empty(copies), "the copy's target gets nothing");
          return p.text;
        });
    if (!result) GTEST_SKIP() << "no private mount namespace or loop device here";
    EXPECT_EQ(*result, "");
  }
}

}  // namespace vessik

namespace vessik {
namespace {

/// Every folder present, on the drive now names (none: no identity).
class SwappedVolumes : public test::FakeVolumes {
 public:
  std::optional<std::string> now;
  std::optional<std::string> volumeUUID(const std::filesystem::path&) const override { return now; }
};

}  // namespace

// A tidy in place, or its undo, under way when another drive takes the folder's place after its
// first file: the folder bound again (the same device and inode, another mount) and the inspector
// naming another drive there. The job ends saying so before its next file, and the run stays open
// in the log as it was.
TEST(TidyDriveSwap, ADriveSwappedDuringATidyOrItsUndoEndsItBeforeTheNextFile) {
  for (const bool undoing : {false, true}) {
    SCOPED_TRACE(undoing ? "undo" : "apply");
    TempDir dir;
    const fs::path drive = dir / "drive";
    const fs::path mountPoint = dir / "T7";
    fs::create_directories(mountPoint);
    for (const std::string name : swappedPhotos) test::writeFile(drive / name, name);
    auto result = test::withBoundDrive(drive, mountPoint, [&] {
      Problems p;
      RunControl control;
      SwappedVolumes volumes;
      volumes.now = "T7-A";
      MountRoots mounts{{}, "/nonexistent"};
      test::FakeCaptureDates dates;
      for (const std::string name : swappedPhotos) dates.dates[name] = test::may3();
      const TidyScan scan = Tidy::scan(mountPoint, dates, control, {}, &volumes);
      const TidyPlan plan =
          Tidy::plan(scan, std::nullopt, yearOptions(TidyMode::inPlace), mounts, dir / "Pictures");
      bool swapped = false;
      const auto swapAfterTheFirstFile = [&](const TidyProgress&) {
        if (swapped) return;
        swapped = test::takeDriveAway(mountPoint) && test::bindDrive(drive, mountPoint);
        volumes.now = "T7-B";
      };
      if (undoing) {
        Tidy::TidyContext context{control, volumes, mounts, std::nullopt, {}};
        Tidy::apply(plan, context);
      }
      const auto before = driveFiles(drive);
      Tidy::TidyContext context{control, volumes, mounts, std::nullopt, swapAfterTheFirstFile};
      try {
        undoing ? Tidy::undo(mountPoint, context) : Tidy::apply(plan, context);
        p.check(false, "the job ends in an error");
      } catch (const TidyError& e) {
        p.check(e == TidyError::otherDrive(), "the job ends with " + e.message());
      }
      p.check(swapped, "the drive was swapped");
      int changed = 0;
      const auto after = driveFiles(drive);
      for (const std::string name : swappedPhotos) {
        if (after.count(name) != before.count(name)) ++changed;
      }
      p.check(changed == 1, "only the first file moved: " + std::to_string(changed));
      const MoveLog log = MoveLog::load(drive);
      // The apply's run unfinished; the undone run finished by its apply, not marked undone.
      p.check(!log.runs.empty() && log.runs.back().finished == undoing && !log.runs.back().undone,
              "the run stays open in the log");
      return p.text;
    });
    if (!result) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*result, "");
  }
}

}  // namespace vessik

namespace vessik {
namespace {

/// Names the drive at point as `now`, every other folder as this computer's disk.
class DriveAt : public test::FakeVolumes {
 public:
  explicit DriveAt(fs::path at) : point(std::move(at)) {}
  std::optional<std::string> volumeUUID(const fs::path& path) const override {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) return std::nullopt;
    const auto [end, _] = std::mismatch(point.begin(), point.end(), real.begin(), real.end());
    return end == point.end() ? now : "computer";
  }
  fs::path point;
  std::string now = "A";
};

}  // namespace

// Drive A ("T7") is up at the folder when a tidy begins; drive B, of the same name, takes its place
// before the tidy writes (while the source is read, or after a subfolder of A was scanned), or
// after the first file. The tidy ends saying another drive is there, not that the folder is gone,
// and B gets nothing: no target folder, no log, no file moved.
TEST(TidyDriveSwap, AnotherDriveAtTheFolderIsNamedAndGetsNothing) {
  const struct {
    const char* name;
    TidyMode mode;
    bool scanOnDrive;  // the folder tidied is a subfolder of the drive; else the copy goes to it
    bool afterFirstFile;
  } cases[] = {
      {"a copy onto the drive, swapped while its source is read", TidyMode::copy, false, false},
      {"a subfolder in place, swapped after its scan", TidyMode::inPlace, true, false},
      {"a copy from a subfolder, swapped after its scan", TidyMode::copy, true, false},
      {"a subfolder in place, swapped after the first file", TidyMode::inPlace, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path driveA = root / "driveA";
    const fs::path driveB = root / "driveB";
    const fs::path point = root / "T7";
    const fs::path outside = root / "Photos";
    for (const fs::path& folder : {point, driveA, driveB}) fs::create_directories(folder);
    for (const std::string name : swappedPhotos) {
      test::writeFile((c.scanOnDrive ? driveA / "sub" : outside) / name, name);
      test::writeFile(driveB / "sub" / name, name);  // the same names and sizes on B
    }
    auto result = test::withBoundDrive(driveA, point, [&] {
      Problems p;
      RunControl control;
      DriveAt volumes(point);
      const MountRoots mounts{{}, "/nonexistent"};
      const fs::path source = c.scanOnDrive ? point / "sub" : outside;
      const fs::path target = c.mode == TidyMode::inPlace ? source
                              : c.scanOnDrive             ? root / "Copies"
                                                          : point / "Tidied";
      const std::optional<std::string> targetVolume = Tidy::targetVolumeOf(target, volumes);
      test::FakeCaptureDates dates;
      for (const std::string name : swappedPhotos) dates.dates[name] = test::may3();
      const TidyScan scan = Tidy::scan(source, dates, control, {}, &volumes);
      TidyPlan plan = Tidy::plan(scan, target, yearOptions(c.mode), mounts, root / "Pictures");
      if (c.mode == TidyMode::copy) plan.targetVolume = targetVolume;
      bool swapped = false;
      const auto swap = [&] {
        swapped = test::takeDriveAway(point) && test::bindDrive(driveB, point);
        volumes.now = "B";
      };
      if (!c.afterFirstFile) swap();
      const auto before = driveFiles(driveB);
      Tidy::TidyContext context{control, volumes, mounts, std::nullopt, [&](const TidyProgress&) {
                                  if (!swapped) swap();
                                }};
      try {
        Tidy::apply(plan, context);
        p.check(false, "the tidy ends in an error");
      } catch (const TidyError& e) {
        p.check(e == TidyError::otherDrive(), "the tidy ends with " + e.message());
      }
      p.check(swapped, "the drive was swapped");
      p.check(driveFiles(driveB) == before, "drive B is left as it was");
      return p.text;
    });
    if (!result) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*result, "");
  }
}

}  // namespace vessik
