// A copy saved with its volume, in a folder outside the removable roots (a mount from fstab or by
// hand): the folder counts as that copy only while it lies on that volume. Drives here are tmpfs
// mounts named as block devices, whose UUIDs udev (a fixture) knows; the folder sits on a parent
// file system of its own, so the folder a pulled drive leaves behind lies on a known other volume.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/backup/sources/held_drive.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Problems;
using vessik::test::TempDir;

TEST(HeldVolume, AFolderIsTheCopyOnlyWhileItLiesOnTheVolumeItWasSavedOn) {
  struct Case {
    const char* what;
    bool pulled;                        // the drive unmounted lazily before the hold
    std::optional<std::string> volume;  // the copy's saved volume
    bool held;                          // the folder counts as the copy
  };
  const Case cases[] = {
      {"on its volume", false, "T9-UUID", true},
      {"on another volume", false, "OTHER-UUID", false},
      {"left on the parent after a pull", true, "T9-UUID", false},
      {"saved without a volume, left on the parent", true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path srv = fs::canonical(dir.path()) / "srv";
    const fs::path photos = srv / "photos";
    fs::create_directories(srv);
    auto result = test::inChildProcess(
        [&] {
          return ::unshare(CLONE_NEWNS) == 0 &&
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 ::mount("/dev/vessik-parent", srv.c_str(), "tmpfs", 0, "size=1m") == 0 &&
                 fs::create_directories(photos) &&
                 ::mount("/dev/vessik-t9", photos.c_str(), "tmpfs", 0, "size=1m") == 0;
        },
        [&] {
          Problems p;
          DeviceSources sources;
          sources.roots = std::vector<fs::path>{};
          sources.udevFixture = std::map<std::string, DeviceProperties>{
              {"vessik-parent", {{"ID_FS_UUID", "PARENT-UUID"}}},
              {"vessik-t9", {{"ID_FS_UUID", "T9-UUID"}}}};
          const DiskInspector inspector(sources);
          p.check(inspector.volumeUUID(photos) == "T9-UUID", "the drive's UUID is told");
          if (c.pulled) p.check(test::takeDriveAway(photos), "the drive is pulled");
          std::optional<AnchoredFolder> held = holdDrive(photos, inspector, c.volume);
          p.check(held.has_value() == c.held, c.held ? "it is held" : "it is not plugged in");
          p.check(isOnVolume(photos, inspector, c.volume) == c.held,
                  "preparing a run sees the same");
          return p.text;
        });
    if (!result) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*result, "");
  }
}
