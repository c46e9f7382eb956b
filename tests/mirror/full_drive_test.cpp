// A receiving drive that fills up in the middle of a mirror or a fill: a small tmpfs mounted in a
// private mount namespace of a child process, so nothing outside the test sees it.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::FakeVolumes;
using vessik::test::Problems;
using vessik::test::TempDir;
using vessik::test::withSmallDrive;

namespace {

bool growDrive(const fs::path& mountPoint) {
  return ::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT, "size=4m") == 0;
}

/// The error a full drive gives, after any events.
int errnoOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::system_error& e) {
    return e.code().value();
  } catch (const std::exception&) {
    return -1;
  }
  return 0;
}

class FullDrive : public testing::Test {
 protected:
  void SetUp() override {
    // Four files of 96 KiB: about two fit on a 256 KiB drive.
    for (int i = 0; i < 4; ++i) {
      files[fmt::format("DCIM/{}.jpg", i)] = std::string(96 * 1024, static_cast<char>('a' + i));
    }
  }

  std::map<std::string, std::string> files;
  TempDir store;
  fs::path journals = store / "Journal";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  std::shared_ptr<VessikEngine> engine = test::makeEngine(volumes, journals);
  Drive source{1, "Source"};
  Drive small{2, "Small"};
};

/// What the small drive must hold once the work is done: every file once, no partial, each
/// recorded.
void checkComplete(Problems& p, const Drive& small,
                   const std::map<std::string, std::string>& files) {
  auto held = test::filesUnder(small.dir.path());
  for (const auto& [rel, content] : files) {
    p.check(held.count(rel) && held[rel] == content, rel + " is there whole");
  }
  p.check(test::partialsUnder(small.dir.path()).empty(), "no partial file is left");
  for (const auto& [rel, content] : held) {
    p.check(rel.find("_2") == std::string::npos, rel + " is not a second copy");
  }
  p.check(Manifest::load(small.dir.path()).entries.size() == files.size(),
          "every file is recorded");
}

}  // namespace

TEST_F(FullDrive, AFillThatRunsOutOfRoomIsCompletedOnceThereIsRoom) {
  std::vector<std::pair<std::string, std::string>> list(files.begin(), files.end());
  std::vector<ManifestEntry> entries;
  for (const auto& [rel, content] : list) {
    entries.push_back(test::recorded(source.dir.path(), rel, content));
  }
  Manifest::appendEntries(entries, source.dir.path());

  auto result = withSmallDrive(small.dir.path(), "256k", [&] {
    Problems p;
    RunControl control;
    test::Events first;
    int error = errnoOf([&] {
      engine->fill(source.destination, small.destination, CameraProfile(), "fill-full", 4096,
                   control, first.emit());
    });
    p.check(error == ENOSPC, fmt::format("the fill ends with ENOSPC, not {}", error));
    const auto placed = first.files();
    p.check(!placed.empty() && placed.size() < files.size(), "some files were placed");
    for (const auto& f : placed) p.check(f.check == CopyCheck::ok, "no placed file is a mismatch");
    for (const auto& kind : first.kinds()) {
      p.check(kind == "file" || kind == "progress", "no " + kind + " event before the error");
    }
    // Every placed file is recorded on the drive or in the journal for a replay.
    auto journal = test::journalsIn(journals).at("fill-full.json");
    p.check(
        Manifest::load(small.dir.path()).entries.size() + journal.placed.size() == placed.size(),
        "every placed file is recorded somewhere");
    // The partial in flight stays listed, and so do those of the files placed but not recorded
    // on the drive: their moves are not on the drive for sure until a manifest write syncs it.
    p.check(journal.partials.size() == 1 + journal.placed.size(),
            fmt::format("the partial in flight stays listed, with the {} placed: {} listed",
                        journal.placed.size(), journal.partials.size()));

    if (!growDrive(small.dir.path())) return std::string("could not grow the drive");
    test::Events second;
    RunSummary summary = engine->fill(source.destination, small.destination, CameraProfile(),
                                      "fill-room", 4096, control, second.emit());
    p.check(summary.verdict == RunVerdict::clearCard(2), "the second fill is clear");
    p.check(summary.copied + summary.alreadyPresent == 4, "the second fill covers all four");
    checkComplete(p, small, files);
    p.check(test::journalsIn(journals).empty(), "no journal is left");
    return p.text;
  });
  if (!result) GTEST_SKIP() << "no private tmpfs here";
  EXPECT_EQ(*result, "");
}

TEST_F(FullDrive, AMirrorThatRunsOutOfRoomIsCompletedOnceThereIsRoom) {
  for (const auto& [rel, content] : files) source.put(rel, content);
  auto result = withSmallDrive(small.dir.path(), "256k", [&] {
    Problems p;
    RunControl control;
    MirrorPlan plan = engine->mirrorPlan(source.destination, small.destination, false, control, {});
    test::Events first;
    int error = errnoOf([&] { engine->mirror(plan, "mirror-full", 4096, control, first.emit()); });
    p.check(error == ENOSPC, fmt::format("the mirror ends with ENOSPC, not {}", error));
    p.check(!first.files().empty(), "some files were placed");

    if (!growDrive(small.dir.path())) return std::string("could not grow the drive");
    MirrorPlan again =
        engine->mirrorPlan(source.destination, small.destination, false, control, {});
    MirrorSummary summary = engine->mirror(again, "mirror-room", 4096, control, [](const auto&) {});
    p.check(summary.isClean(), "the second mirror is clean");
    p.check(engine->mirrorPlan(source.destination, small.destination, true, control, {}).isInStep(),
            "the drives are in step");
    // The first mirror's records were written when it stopped at the full drive, or wait in its
    // journal; a replay brings them in.
    JobJournal::replay(journals, [](const fs::path&) { return true; });
    checkComplete(p, small, files);
    return p.text;
  });
  if (!result) GTEST_SKIP() << "no private tmpfs here";
  EXPECT_EQ(*result, "");
}
