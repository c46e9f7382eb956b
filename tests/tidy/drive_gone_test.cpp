// A drive that goes in the middle of a tidy, as a desktop's disk service takes a drive pulled or
// ejected by force (a lazy unmount), leaving its mount point folder on the computer's own disk:
// the tidy ends saying the folder isn't there, that folder gets nothing, and once the drive is
// back a second go finishes the work.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "engine/backup/sources/posix_volume_inspector.hpp"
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

const char* const drivePhotos[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};

std::string photoBytes(const std::string& name) { return std::string(4096, name[0]); }

TidyMove moveOnto(const std::string& from, const std::string& to) {
  TidyMove move;
  move.from = from;
  move.to = to;
  move.size = 4096;
  return move;
}

/// The drive bound at a mount point, and a tidy whose progress takes it away after the first file.
struct GoneDrive {
  GoneDrive() {
    fs::create_directories(drive);
    fs::create_directories(mountPoint);
  }

  Tidy::TidyContext context() {
    return Tidy::TidyContext{control, volumes, mounts, std::nullopt, [this](const TidyProgress&) {
                               if (!taken) taken = test::takeDriveAway(mountPoint);
                             }};
  }

  /// The drive's files, by relative path, without the move log.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(drive)) {
      const std::string rel = fs::relative(item.path(), drive).string();
      if (item.is_regular_file() && rel != MoveLog::fileName) out[rel] = test::readFile(item);
    }
    return out;
  }

  TempDir dir;
  fs::path drive = dir / "drive";    // what the drive holds, seen from outside the mount
  fs::path mountPoint = dir / "T9";  // where it is mounted
  fs::path source = dir / "Card";
  RunControl control;
  test::FakeVolumes volumes;
  MountRoots mounts{{}, "/nonexistent"};
  bool taken = false;
};

/// The tidy of the four photos into "2024" on the drive: copied from the card, or moved in place.
TidyPlan tidyOnto(const GoneDrive& t, TidyMode mode) {
  TidyPlan plan;
  plan.mode = mode;
  plan.source = mode == TidyMode::copy ? t.source : t.mountPoint;
  plan.target = t.mountPoint;
  if (mode == TidyMode::inPlace) plan.newFolders = {"2024"};
  for (const char* name : drivePhotos) {
    plan.moves.push_back(moveOnto(name, "2024/" + std::string(name)));
  }
  return plan;
}

/// One way of tidying onto the drive: again is what finishes the work once the drive is back;
/// placed, the files the drive then holds (relative path to the photo whose bytes they hold, ""
/// for any bytes).
struct Way {
  TidyMode mode;
  std::function<TidySummary(GoneDrive&, const TidyPlan&)> again;
  std::map<std::string, std::string> placed;
};

}  // namespace

TEST(TidyGoneDrive, ATidyEndsSayingTheFolderIsNotThereAndWritesNothingWhereItWas) {
  const Way ways[] = {
      {TidyMode::copy,
       [](GoneDrive& t, const TidyPlan& plan) {
         auto context = t.context();
         return Tidy::apply(plan, context);
       },
       {{"2024/a.jpg", "a.jpg"},
        {"2024/b.jpg", "b.jpg"},
        {"2024/c.jpg", "c.jpg"},
        {"2024/d.jpg", "d.jpg"},
        {"vessik-manifest.json", ""}}},
      {TidyMode::inPlace,
       [](GoneDrive& t, const TidyPlan& plan) {
         auto context = t.context();
         return Tidy::undo(plan.target, context);
       },
       {{"a.jpg", "a.jpg"}, {"b.jpg", "b.jpg"}, {"c.jpg", "c.jpg"}, {"d.jpg", "d.jpg"}}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.mode == TidyMode::copy ? "copy" : "in place");
    GoneDrive t;
    const fs::path photos = way.mode == TidyMode::copy ? t.source : t.drive;
    for (const char* name : drivePhotos) test::writeFile(photos / name, photoBytes(name));
    auto result = test::withBoundDrive(t.drive, t.mountPoint, [&] {
      Problems p;
      const TidyPlan plan = tidyOnto(t, way.mode);
      try {
        auto context = t.context();
        Tidy::apply(plan, context);
        p.check(false, "the tidy ends in an error");
      } catch (const TidyError& e) {
        p.check(e == TidyError::sourceMissing(), "the tidy ends with " + e.message());
      }
      p.check(t.taken, "the drive was taken away");
      p.check(fs::is_empty(t.mountPoint), "the mount point folder holds nothing");
      if (plan.mode == TidyMode::inPlace) {
        const MoveLog log = MoveLog::load(t.drive);
        p.check(log.runs.size() == 1 && !log.runs[0].finished,
                "the drive's move log holds the unfinished run");
      }

      if (!test::bindDrive(t.drive, t.mountPoint)) return std::string("could not plug it again");
      const TidySummary summary = way.again(t, plan);
      p.check(summary.placed == 4 && summary.failed.empty(), "the second go accounts for all");
      std::map<std::string, std::string> expected;
      for (const auto& [rel, from] : way.placed) {
        expected[rel] = from.empty() ? t.files()[rel] : photoBytes(from);
      }
      p.check(t.files() == expected, "the drive holds each file once, where the tidy puts it");
      return p.text;
    });
    if (!result) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*result, "");
  }
}

// Another drive of the same name takes the folder's place between the scan and the tidy: the tidy
// in place of the scanned drive moves nothing and writes no log on either drive, and ends saying
// the folder isn't there.
TEST(TidyGoneDrive, ATidyInPlaceOfADriveSwappedAfterItsScanTouchesNeitherDrive) {
  TempDir dir;
  const fs::path scanned = dir / "A";
  const fs::path other = dir / "B";  // the same names and sizes, other bytes
  const fs::path mountPoint = dir / "T7";
  fs::create_directories(mountPoint);
  for (const char* name : drivePhotos) {
    test::writeFile(scanned / "Incoming" / name, photoBytes(name));
    test::writeFile(other / "Incoming" / name, std::string(4096, 'z'));
  }
  const std::string scannedBefore = test::treeHash(scanned);
  const std::string otherBefore = test::treeHash(other);
  auto result = test::withBoundDrive(scanned, mountPoint, [&] {
    Problems p;
    RunControl control;
    test::FakeVolumes volumes;
    MountRoots mounts{{}, "/nonexistent"};
    test::FakeCaptureDates dates;
    for (const char* name : drivePhotos) dates.dates[name] = test::may3();
    const TidyScan scan = Tidy::scan(mountPoint, dates, control, {});
    TidyOptions options;
    options.mode = TidyMode::inPlace;
    options.pattern = "{yyyy}";
    options.keepNames = true;
    options.timeZone = "UTC";
    options.monthLocale = "en_US_POSIX";
    const TidyPlan plan = Tidy::plan(scan, std::nullopt, options, mounts, dir / "Pictures");
    p.check(plan.moves.size() == 4, "the plan moves the four photos");

    if (!test::takeDriveAway(mountPoint) || !test::bindDrive(other, mountPoint)) {
      return std::string("could not swap the drives");
    }
    Tidy::TidyContext context{control, volumes, mounts, std::nullopt, {}};
    try {
      Tidy::apply(plan, context);
      p.check(false, "the tidy ends in an error");
    } catch (const TidyError& e) {
      p.check(e == TidyError::sourceMissing(), "the tidy ends with " + e.message());
    }
    return p.text;
  });
  if (!result) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*result, "");
  EXPECT_EQ(test::treeHash(other), otherBefore) << "the drive swapped in is left as it was";
  EXPECT_EQ(test::treeHash(scanned), scannedBefore) << "the scanned drive is left as it was";
}

// A copy's target on a drive that is not there (no folder for it, or the folder its mount left):
// nothing is made in a removable root, above it or in a folder left on the computer's disk, and the
// tidy ends saying the folder isn't there; with the drive mounted the same tidy goes ahead. A tmpfs
// on /media stands for the computer's own disk.
TEST(TidyGoneDrive, ATargetOnADriveThatIsNotThereIsMadeNowhere) {
  const fs::path user = "/media/tester";
  const fs::path drive = user / "T7";
  struct Case {
    const char* name;
    std::function<bool()> prepare;
    bool mounted;
  };
  const Case cases[] = {
      {"no folder for the user's drives", [] { return true; }, false},
      {"no folder for the drive", [&] { return fs::create_directories(user); }, false},
      {"the folder the drive's mount left", [&] { return fs::create_directories(drive); }, false},
      {"the drive mounted",
       [&] {
         return fs::create_directories(drive) &&
                ::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=200m") == 0;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path card = dir / "Card";
    for (const char* name : drivePhotos) test::writeFile(card / name, photoBytes(name));
    auto result = test::withSmallDrive("/media", "200m", [&] {
      if (!c.prepare()) return std::string("could not prepare /media");
      const auto listing = [] {
        std::set<std::string> out;
        for (const auto& item : fs::recursive_directory_iterator("/media")) {
          out.insert(item.path().string());
        }
        return out;
      };
      const std::set<std::string> before = listing();
      Problems p;
      RunControl control;
      const MountRoots mounts({user, "/media"}, "/proc/self/mountinfo");
      const POSIXVolumeInspector volumes(mounts);
      TidyPlan plan;
      plan.mode = TidyMode::copy;
      plan.source = card;
      plan.target = drive / "Tidied";
      for (const char* name : drivePhotos) {
        plan.moves.push_back(moveOnto(name, "2024/" + std::string(name)));
      }
      Tidy::TidyContext context{control, volumes, mounts, std::nullopt, {}};
      try {
        const TidySummary summary = Tidy::apply(plan, context);
        p.check(c.mounted, "the tidy ends in an error");
        p.check(summary.placed == 4, "the tidy places the four photos");
      } catch (const TidyError& e) {
        p.check(!c.mounted && e == TidyError::sourceMissing(), "the tidy ends with " + e.message());
      }
      if (!c.mounted) p.check(listing() == before, "nothing is made below /media");
      return p.text;
    });
    if (!result) GTEST_SKIP() << "no private mount namespace with a tmpfs here";
    EXPECT_EQ(*result, "");
  }
}

}  // namespace vessik
