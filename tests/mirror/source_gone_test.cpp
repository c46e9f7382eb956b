// A source file moved away while a mirror or a fill runs (a tidy of that drive) fails alone, and
// what a job says names the paths the user knows, never the handle it holds a drive by.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

using Strings = std::vector<std::string>;

class SourceGone : public testing::Test {
 protected:
  static std::string name(int i) { return "Incoming/CAN_MVI_000" + std::to_string(i) + ".MP4"; }

  /// Puts three recorded files on main, runs the mirror (or the fill) from main to spare with
  /// during called after the first chunk of the first file; the failed files.
  std::vector<FailedFile> carry(bool fill, const std::function<void()>& during) {
    test::Files files;
    for (int i = 1; i <= 3; ++i) files.emplace_back(name(i), std::string(5000 + i, 'x'));
    main.record(files);
    EngineHooks hooks;
    bool done = false;
    hooks.afterChunk = [&](const std::string& rel) {
      if (rel != name(1) || std::exchange(done, true)) return;
      during();
    };
    auto engine = test::makeEngine(volumes, journals, hooks);
    RunControl control;
    if (fill) {
      return engine
          ->fill(main.destination, spare.destination, CameraProfile(), "fill", 4096, control,
                 [](const EngineEvent&) {})
          .failed;
    }
    const MirrorPlan plan =
        engine->mirrorPlan(main.destination, spare.destination, false, control, {});
    return engine->mirror(plan, "mirror", 4096, control, [](const EngineEvent&) {}).failed;
  }

  TempDir store;
  fs::path journals = store / "Journal";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  Drive main{1, "Main"};
  Drive spare{2, "Spare"};
};

}  // namespace

TEST_F(SourceGone, AFileMovedAwayDuringTheJobFailsAloneAndTheRestIsCarried) {
  for (bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "fill" : "mirror");
    std::vector<FailedFile> failed;
    try {
      failed = carry(fill, [&] {
        fs::create_directories(main / "Sorted");
        fs::rename(main / name(3), main / "Sorted/CAN_MVI_0003.MP4");
      });
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the job ended: " << e.what();
    }
    EXPECT_EQ(failed, (std::vector<FailedFile>{{name(3), 2}}));
    EXPECT_TRUE(fs::exists(spare / name(1)));
    EXPECT_TRUE(fs::exists(spare / name(2)));
    EXPECT_FALSE(fs::exists(spare / name(3)));
    EXPECT_TRUE(test::partialsUnder(spare.dir.path()).empty());
    Strings recorded = spare.manifestPaths();
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, (Strings{name(1), name(2)}));
    EXPECT_TRUE(test::journalsIn(journals).empty());
    fs::remove_all(spare.dir.path());
    fs::create_directories(spare.dir.path());
    fs::remove_all(main / "Sorted");
  }
}

TEST_F(SourceGone, AnErrorOnAHeldDriveNamesTheUsersPath) {
  // The mirror and the fill end with the platform's error, named as the user knows the drive.
  struct Case {
    const char* what;
    std::function<void(const Drive&)> block;
    std::string named;  // below the receiving drive
  };
  const Case cases[] = {
      {"a file where the receiving folder must go",
       [](const Drive& d) { d.put("Incoming", "a file, not a folder"); }, "Incoming"},
      {"a drive that cannot be synced for its manifest", [](const Drive&) {},
       "vessik-manifest.json"},
  };
  // The manifest write syncs the drive through its top folder (the carry's own syncs go through
  // the folders it writes in).
  struct TopUnsyncable : FileOps {
    fs::path top;
    int syncFileSystem(int fd) override {
      std::error_code ec;
      if (fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec) == top && !ec) {
        errno = EIO;
        return -1;
      }
      return FileOps::syncFileSystem(fd);
    }
  } unsyncable;
  unsyncable.top = spare.dir.path();
  for (const Case& c : cases) {
    for (bool fill : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fill ? ", fill" : ", mirror"));
      fs::remove_all(spare.dir.path());
      fs::create_directories(spare.dir.path());
      c.block(spare);
      std::optional<ScopedFileOps> scope;
      if (c.named == "vessik-manifest.json") scope.emplace(unsyncable);
      try {
        carry(fill, [] {});
        ADD_FAILURE() << "the blocked name was not noticed";
      } catch (const std::system_error& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find((spare / c.named).string()), std::string::npos) << said;
        EXPECT_EQ(said.find("/proc/self/fd"), std::string::npos) << said;
      }
      fs::remove_all(journals);
    }
  }
}
