// Another drive brought to a mirrored drive's folder while the mirror runs, or between the
// comparison and the mirror, as two drives of one name take turns at /media/$USER/T7: the mirror
// ends naming the drive that left, and the drive that came gets nothing. Drives are folders bound
// at their mount points in a mount namespace of the test's own; the swap happens while the first
// direction writes its first file.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::Problems;
using vessik::test::TempDir;

namespace {

/// FakeVolumes that tells each drive by the folder a path leads to (its device and inode), as a
/// file system's UUID tells a drive whatever path or handle reaches it.
struct IdentifiedVolumes : FakeVolumes {
  std::map<std::pair<dev_t, ino_t>, std::string> identities;

  void identify(const fs::path& root, const std::string& identity) {
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0) identities[{st.st_dev, st.st_ino}] = identity;
  }
  std::optional<std::string> volumeUUID(const fs::path& path) const override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto it = identities.find({st.st_dev, st.st_ino});
    if (it == identities.end()) return std::nullopt;
    return it->second;
  }
};

std::string name(char drive, int i) { return fmt::format("DCIM/{}{}.jpg", drive, i); }
std::string bytes(char drive, int i) {
  return std::string(32 * 1024, static_cast<char>((drive == 'a' ? 'A' : 'a') + i));
}

}  // namespace

TEST(DriveSwapped, TheMirrorWritesOnlyToTheDrivesItCompared) {
  enum class When { whileCarrying, afterComparing };
  struct Case {
    const char* what;
    char swapped;  // 'A' (T7, receiving first) or 'B' (T9, receiving second)
    When when;
  };
  const Case cases[] = {
      {"the first direction's receiving drive, while it carries", 'A', When::whileCarrying},
      {"the second direction's receiving drive, while the first carries", 'B', When::whileCarrying},
      {"a drive, between the comparison and the mirror", 'B', When::afterComparing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path driveA = root / "t7", driveB = root / "t9", blank = root / "blank";
    const fs::path pointA = root / "media" / "T7", pointB = root / "media" / "T9";
    for (const fs::path& folder : {driveA, driveB, blank, pointA, pointB})
      fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
      test::writeFile(driveA / name('a', i), bytes('a', i));
      test::writeFile(driveB / name('b', i), bytes('b', i));
    }
    const fs::path swappedPoint = c.swapped == 'A' ? pointA : pointB;
    const fs::path swappedDrive = c.swapped == 'A' ? driveA : driveB;
    const char otherFiles = c.swapped == 'A' ? 'b' : 'a';  // what the swapped drive was to get

    auto result = test::inChildProcess(
        [&] {
          return ::unshare(CLONE_NEWNS) == 0 &&
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 test::bindDrive(driveA, pointA) && test::bindDrive(driveB, pointB);
        },
        [&] {
          Problems p;
          auto volumes = std::make_shared<IdentifiedVolumes>();
          volumes->identify(driveA, "T7-A");
          volumes->identify(driveB, "T9-B");
          volumes->identify(blank, "OTHER");
          bool swapped = false;
          const auto swap = [&] {
            swapped = test::takeDriveAway(swappedPoint) && test::bindDrive(blank, swappedPoint);
          };
          EngineHooks hooks;
          hooks.afterChunk = [&](const std::string& rel) {
            if (c.when == When::whileCarrying && !swapped && rel == name('b', 0)) swap();
          };
          auto engine = test::makeEngine(volumes, root / "Journal", std::move(hooks));
          RunControl control;
          const Destination a{1, "T7", pointA}, b{2, "T9", pointB};
          MirrorPlan plan = engine->mirrorPlan(a, b, false, control, [](const auto&) {});
          if (c.when == When::afterComparing) swap();
          Events events;
          try {
            engine->mirror(plan, "swapped", 4096, control, events.emit());
            p.check(false, "the mirror ends in an error");
          } catch (const EngineError& e) {
            const EngineError wanted = EngineError::sourceMissing(swappedPoint.string());
            p.check(e == wanted,
                    "the mirror ends with " + wanted.message() + ", not " + e.message());
          }
          p.check(swapped, "the drive was swapped");
          p.check(test::filesUnder(blank).empty(), "the drive that came gets nothing");
          const auto held = test::filesUnder(swappedDrive);
          for (int i = 0; i < 3; ++i) {
            p.check(!held.count(name(otherFiles, i)),
                    name(otherFiles, i) + " is not placed on the drive that left");
          }
          return p.text;
        });
    if (!result) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*result, "");
  }
}
