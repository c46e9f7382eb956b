// A folder tidied in place keeps its manifest with its files: a backup writing the same manifest
// at the same time loses nothing, and whatever cut a tidy short (a kill between moves or inside
// the manifest's rewrite), the next tidy or undo leaves every record naming its file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/move_log.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const char* const photos[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};

std::string bytesOf(const std::string& name) { return std::string(1000, name[0]); }

/// The photos as they lie below folder (relative path -> hash).
std::map<std::string, std::string> photosBelow(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(item.path(), folder).generic_string();
    if (item.is_regular_file() && rel.ends_with(".jpg")) out[rel] = sha256OfFile(item.path(), 4096);
  }
  return out;
}

/// What folder's manifest records (path -> hash), each path at most once.
std::map<std::string, std::string> recordedIn(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : Manifest::load(folder).entries) {
    EXPECT_TRUE(out.emplace(entry.path, entry.sha256).second) << entry.path << " twice";
  }
  return out;
}

/// A drive whose four photos lie in the folder filesAt, recorded by the manifests of the given
/// folders at or above it (paths relative to each manifest's folder), and tidied in place from
/// the folder tidied: each photo goes to "2024" in it.
struct DriveWithCopies {
  DriveWithCopies(fs::path drive, std::string filesAt, std::string tidied,
                  const std::vector<std::string>& manifests)
      : drive_(std::move(drive)), filesAt_(std::move(filesAt)), tidied_(std::move(tidied)) {
    for (const char* name : photos) {
      test::writeFile(drive_ / filesAt_ / name, bytesOf(name));
    }
    for (const std::string& folder : manifests) {
      std::vector<ManifestEntry> entries;
      for (const char* name : photos) {
        ManifestEntry entry;
        entry.path = (fs::path(filesAt_) / name).lexically_relative(folder).generic_string();
        entry.sha256 = sha256Hex(bytesOf(name));
        entry.size = 1000;
        entry.runId = "run";
        entries.push_back(entry);
      }
      Manifest::appendEntries(entries, drive_ / folder);
    }
  }

  fs::path tidiedFolder() const { return (drive_ / tidied_).lexically_normal(); }

  TidyPlan tidy(const std::vector<std::string>& names) const {
    TidyPlan plan;
    plan.mode = TidyMode::inPlace;
    plan.source = tidiedFolder();
    plan.target = tidiedFolder();
    plan.newFolders = {"2024"};
    const std::string from = fs::path(filesAt_).lexically_relative(tidied_).generic_string();
    for (const auto& name : names) {
      TidyMove move;
      move.from = from == "." ? name : from + "/" + name;
      move.to = "2024/" + name;
      move.size = 1000;
      plan.moves.push_back(move);
    }
    return plan;
  }
  TidyPlan tidyAll() const { return tidy({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}); }

  TidySummary apply(const TidyPlan& plan, TidyProgressFn progress = {}) {
    Tidy::TidyContext context{control, volumes, mounts, std::nullopt, std::move(progress)};
    return Tidy::apply(plan, context);
  }
  TidySummary undo() {
    Tidy::TidyContext context{control, volumes, mounts, std::nullopt, {}};
    return Tidy::undo(tidiedFolder(), context);
  }

  fs::path drive_;
  std::string filesAt_;
  std::string tidied_;
  RunControl control;
  test::FakeVolumes volumes;
  MountRoots mounts{{}, "/nonexistent"};
};

struct DriveFolder {
  TempDir dir;
};

/// The drive's root: four photos in Incoming, each recorded in the root manifest.
struct Drive : DriveFolder, DriveWithCopies {
  Drive() : DriveWithCopies(dir / "T7", "Incoming", "", {""}) {}

  fs::path root() const { return drive_; }

  /// Where each photo is (relative path -> hash), and what the manifest records, each at most once.
  std::map<std::string, std::string> onDisk() const { return photosBelow(root()); }
  std::map<std::string, std::string> recorded() const { return recordedIn(root()); }
  bool hasTemporaries() const {
    for (const auto& item : fs::directory_iterator(root())) {
      if (item.path().filename().string().find(".tmp-") != std::string::npos) return true;
    }
    return false;
  }
};

/// Whether fd is the temporary a new version of the manifest is written to.
bool isManifestTemporary(int fd) {
  char target[4096];
  const ssize_t n =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  return std::string_view(target, static_cast<std::size_t>(n))
             .find(std::string(Manifest::fileName) + ".tmp-") != std::string_view::npos;
}

/// Calls atManifest when the manifest's new version is about to be synced (after the old file was
/// read, before the rename); forwards every call to the real implementation.
class ManifestWriteHook : public FileOps {
 public:
  explicit ManifestWriteHook(std::function<void()> atManifest)
      : atManifest_(std::move(atManifest)) {}
  int fullSync(int fd) override {
    if (isManifestTemporary(fd)) atManifest_();
    return FileOps::fullSync(fd);
  }

 private:
  std::function<void()> atManifest_;
};

/// Whether the process waits for a file lock (the kernel lists its request as blocked).
bool waitsForALock(pid_t pid) {
  const std::string text = test::readFile("/proc/locks");
  const std::string mark = " " + std::to_string(pid) + " ";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    if (line.find("->") != std::string_view::npos && line.find(mark) != std::string_view::npos) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

pid_t forkDoing(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    bool ok = false;
    try {
      ok = work();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  return pid;
}

bool exitedWell(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A backup appends to the drive's manifest while a tidy in place of the drive holds the old
// manifest read and its new one not yet in place: both writers' records survive.
TEST(TidyManifest, ABackupAndATidyInPlaceOfOneDriveKeepEveryRecord) {
  Drive d;
  int paused[2];
  int go[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(go), 0);

  const pid_t tidy = forkDoing([&] {
    ManifestWriteHook hook([&] {
      static bool once = false;
      if (std::exchange(once, true)) return;
      char c = 'p';
      (void)!::write(paused[1], &c, 1);
      (void)!::read(go[0], &c, 1);
    });
    ScopedFileOps installed(hook);
    const TidySummary summary = d.apply(d.tidyAll());
    return summary.placed == 4;
  });
  char c = 0;
  ASSERT_EQ(::read(paused[0], &c, 1), 1) << "the tidy reached its manifest write";

  test::writeFile(d.root() / "Incoming/e.jpg", bytesOf("e.jpg"));
  const pid_t backup = forkDoing([&] {
    ManifestEntry entry;
    entry.path = "Incoming/e.jpg";
    entry.sha256 = sha256Hex(bytesOf("e.jpg"));
    entry.size = 1000;
    entry.runId = "backup";
    Manifest::appendEntries({entry}, d.root());
    return true;
  });
  // The backup either finishes or waits for the tidy's lock before the tidy goes on.
  int status = 0;
  bool backupDone = false;
  while (!waitsForALock(backup)) {
    const pid_t done = ::waitpid(backup, &status, WNOHANG);
    if (done == backup) {
      backupDone = true;
      break;
    }
    ::sched_yield();
  }
  c = 'g';
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  EXPECT_TRUE(exitedWell(tidy)) << "the tidy ends well";
  if (backupDone) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the backup ends well";
  } else {
    EXPECT_TRUE(exitedWell(backup)) << "the backup ends well";
  }
  for (int fd : {paused[0], paused[1], go[0], go[1]}) ::close(fd);

  EXPECT_EQ(d.recorded(), d.onDisk()) << "every file recorded once, where it is";
  EXPECT_EQ(d.onDisk().size(), 5u);
  EXPECT_FALSE(fs::exists(d.root() / ".vessik-manifest.lock"));
}

// Every way a tidy in place can be cut short, then the next tidy or undo: the manifest records
// each file where it is, with no temporary left beside it.
TEST(TidyManifest, TheNextTidyOrUndoBringsTheManifestInLineWithEveryMove) {
  enum class CutShort { afterTheFirstMove, insideTheRewrite };
  struct Case {
    const char* name;
    CutShort cut;
    std::function<void(Drive&)> then;
  };
  const Case cases[] = {
      {"moves cut short, then the rest tidied", CutShort::afterTheFirstMove,
       [](Drive& d) {
         d.apply(d.tidy({"b.jpg", "c.jpg", "d.jpg"}));
       }},
      {"moves cut short, the rest tidied, that undone", CutShort::afterTheFirstMove,
       [](Drive& d) {
         d.apply(d.tidy({"b.jpg", "c.jpg", "d.jpg"}));
         d.undo();
       }},
      {"killed inside the rewrite, then tidied again", CutShort::insideTheRewrite,
       [](Drive& d) { d.apply(d.tidy({})); }},
      {"killed inside the rewrite, then undone", CutShort::insideTheRewrite,
       [](Drive& d) { d.undo(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    auto died = test::inChildProcess([] { return true; },
                                     [&] {
                                       ManifestWriteHook kill([] { ::_exit(0); });
                                       ScopedFileOps installed(kill);
                                       d.apply(d.tidyAll(), [&](const TidyProgress&) {
                                         if (c.cut == CutShort::afterTheFirstMove) ::_exit(0);
                                       });
                                       return std::string("the tidy never died");
                                     });
    ASSERT_EQ(died, std::string());
    ASSERT_NE(d.recorded(), d.onDisk()) << "the tidy died with its manifest behind its moves";

    c.then(d);
    EXPECT_EQ(d.recorded(), d.onDisk()) << "every file recorded once, where it is";
    EXPECT_EQ(d.onDisk().size(), 4u);
    EXPECT_FALSE(d.hasTemporaries()) << "no temporary of a dead writer stays";
  }
}

// A manifest the tidy cannot write fails the tidy: the moves stand in the log for the next one.
TEST(TidyManifest, AManifestThatCannotBeWrittenFailsTheTidy) {
  Drive d;
  // A folder at the name the lock file takes: no writer can lock the manifest.
  fs::create_directories(d.root() / ".vessik-manifest.lock");
  EXPECT_THROW(d.apply(d.tidyAll()), fs::filesystem_error);
  fs::remove(d.root() / ".vessik-manifest.lock");
  EXPECT_TRUE(MoveLog::load(d.root()).runs.at(0).finished);
  d.apply(d.tidy({}));
  EXPECT_EQ(d.recorded(), d.onDisk());
}

}  // namespace vessik

namespace vessik {
namespace {

// What a tidy leaves behind: every manifest of the drive at or above the folder tidied lists
// exactly the photos below its folder where they now are.
TEST(TidyManifest, EveryManifestAboveTheFolderTidiedFollowsItsMoves) {
  struct Layout {
    const char* name;
    const char* filesAt;
    const char* tidied;
    std::vector<std::string> manifests;
  };
  const Layout layouts[] = {
      {"the drive's root tidied", "Incoming", "", {""}},
      {"a folder of the copy at the drive's root tidied", "Incoming", "Incoming", {""}},
      {"a folder with its own manifest and the root's", "Incoming", "Incoming", {"", "Incoming"}},
      {"a folder two deep, the copy's and the root's",
       "Backups/Incoming",
       "Backups/Incoming",
       {"", "Backups"}},
      {"the folder between the copy and its photos", "Backups/Incoming", "Backups", {"Backups"}},
  };
  enum class Then { nothing, undo };
  struct Run {
    const char* name;
    bool killedAfterTheFirstMove;
    Then then;
  };
  const Run runs[] = {
      {"tidied", false, Then::nothing},
      {"tidied, then undone", false, Then::undo},
      {"killed between moves, then tidied again", true, Then::nothing},
      {"killed between moves, then undone", true, Then::undo},
  };
  for (const Layout& layout : layouts) {
    for (const Run& run : runs) {
      SCOPED_TRACE(std::string(layout.name) + ": " + run.name);
      TempDir dir;
      DriveWithCopies d(dir / "T7", layout.filesAt, layout.tidied, layout.manifests);
      if (run.killedAfterTheFirstMove) {
        auto died =
            test::inChildProcess([] { return true; },
                                 [&] {
                                   d.apply(d.tidyAll(), [](const TidyProgress&) { ::_exit(0); });
                                   return std::string("the tidy never died");
                                 });
        ASSERT_EQ(died, std::string());
        if (run.then == Then::nothing) d.apply(d.tidy({"b.jpg", "c.jpg", "d.jpg"}));
      } else {
        d.apply(d.tidyAll());
      }
      if (run.then == Then::undo) d.undo();

      const auto where = photosBelow(d.tidiedFolder());
      EXPECT_EQ(where.size(), 4u);
      const bool moved = run.then == Then::nothing;
      EXPECT_EQ(where.begin()->first.starts_with("2024/"), moved);
      for (const std::string& folder : layout.manifests) {
        EXPECT_EQ(recordedIn(d.drive_ / folder), photosBelow(d.drive_ / folder))
            << "the manifest of \"" << folder << "\" lists each photo where it is";
      }
    }
  }
}

// A manifest above the folder that the tidy cannot write fails the tidy, as its own folder's does;
// the next tidy of the folder brings it in line.
TEST(TidyManifest, AManifestAboveTheFolderThatCannotBeWrittenFailsTheTidy) {
  TempDir dir;
  DriveWithCopies d(dir / "T7", "Incoming", "Incoming", {""});
  // A folder at the name the lock file takes: no writer can lock the root's manifest.
  fs::create_directories(d.drive_ / ".vessik-manifest.lock");
  EXPECT_THROW(d.apply(d.tidyAll()), fs::filesystem_error);
  fs::remove(d.drive_ / ".vessik-manifest.lock");
  EXPECT_NE(recordedIn(d.drive_), photosBelow(d.drive_));
  d.apply(d.tidy({}));
  EXPECT_EQ(recordedIn(d.drive_), photosBelow(d.drive_));
}

// The folders above a drive's mount point lie on the computer's own disk: a manifest there is
// never rewritten, even when its paths lead onto the drive.
TEST(TidyManifest, NoManifestAboveTheDrivesMountPointIsTouched) {
  TempDir dir;
  const fs::path drive = dir / "drive";
  const fs::path mountPoint = dir / "media/T7";
  fs::create_directories(drive);
  fs::create_directories(mountPoint);
  // As seen from the computer's own disk while the drive is mounted: "T7/Incoming/a.jpg".
  DriveWithCopies d(drive, "Incoming", "Incoming", {""});
  std::vector<ManifestEntry> outside = Manifest::load(drive).entries;
  for (auto& entry : outside) entry.path = "T7/" + entry.path;
  Manifest::appendEntries(outside, dir / "media");
  const std::string before = test::readFile(Manifest::fileURL(dir / "media"));

  auto result = test::withBoundDrive(drive, mountPoint, [&] {
    DriveWithCopies mounted(mountPoint, "Incoming", "Incoming", {});
    mounted.apply(mounted.tidyAll());
    test::Problems problems;
    problems.check(recordedIn(mountPoint) == photosBelow(mountPoint),
                   "the drive's root manifest lists each photo where it is");
    problems.check(test::readFile(Manifest::fileURL(dir / "media")) == before,
                   "the manifest above the mount point is left as it was");
    return problems.text;
  });
  if (!result) GTEST_SKIP() << "this machine refuses a bind mount";
  EXPECT_EQ(*result, "");
}

// A collections file the tidy cannot save fails the tidy or its undo; the next one brings the
// collections in line with every move.
TEST(TidyManifest, ACollectionsFileThatCannotBeSavedFailsTheTidyAndTheNextOneMendsIt) {
  const auto collections = [](const Drive& d) {
    return ShootCollections::load(d.root()).at("").collections.at(0).paths;
  };
  const auto paths = [](const std::string& folder) {
    std::vector<std::string> out;
    for (const char* name : photos) out.push_back(folder + "/" + name);
    return out;
  };
  const auto blockTheNotesFolder = [](const Drive& d, bool blocked) {
    // A folder at the name of the notes folder's writer lock: no writer can lock it.
    const fs::path lock = d.root() / "Vessik Notes/.vessik-notes.lock";
    if (blocked) {
      fs::create_directories(lock);
    } else {
      fs::remove(lock);
    }
  };
  struct Case {
    const char* name;
    std::function<void(Drive&)> before;
    std::function<void(Drive&)> failing;
    std::string at;
  };
  const Case cases[] = {
      {"a tidy, then the next tidy", [](Drive&) {}, [](Drive& d) { d.apply(d.tidyAll()); }, "2024"},
      {"an undo, then undone again", [](Drive& d) { d.apply(d.tidyAll()); },
       [](Drive& d) { d.undo(); }, "Incoming"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    ShootCollections value;
    value.collections = {FootageCollection("beach", "Beach", "BEA", FootageCollection::Source::user,
                                           paths("Incoming"))};
    value.made = test::may3();
    ShootCollections::save(value, d.root());
    c.before(d);

    blockTheNotesFolder(d, true);
    EXPECT_THROW(c.failing(d), std::exception) << "the tidy fails with its collections behind";
    EXPECT_EQ(d.recorded(), d.onDisk()) << "the manifest is in line all the same";
    blockTheNotesFolder(d, false);
    if (c.at == "2024") {
      d.apply(d.tidy({}));
    } else {
      c.failing(d);
    }
    EXPECT_EQ(collections(d), paths(c.at));
  }
}

}  // namespace
}  // namespace vessik
