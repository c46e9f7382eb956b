// The journal works a record, a partial and a lock only where they belong: on the drive the job
// wrote to (never another drive standing at the same folder, nor the folder a drive left), and in
// no running job's journal.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backup/store/journal_fixture.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/sha256.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

/// The system's inspector over the test's removable root, telling drives apart by the identities
/// the test gave their file systems. onMounted, when set, runs before each answer for a folder.
class NamedDrives : public POSIXVolumeInspector {
 public:
  explicit NamedDrives(std::vector<fs::path> roots)
      : POSIXVolumeInspector(MountRoots(std::move(roots), "/proc/self/mountinfo")) {}

  void name(const fs::path& drive, const std::string& uuid) {
    struct stat st {};
    if (::stat(drive.c_str(), &st) == 0) names_[st.st_dev] = uuid;
  }
  std::optional<std::string> volumeUUID(const fs::path& path) const override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto found = names_.find(st.st_dev);
    if (found == names_.end()) return std::nullopt;
    return found->second;
  }
  bool isMounted(const fs::path& folder) const override {
    if (onMounted) onMounted(folder);
    return POSIXVolumeInspector::isMounted(folder);
  }
  /// The drive's disk is one the system calls internal (as a loop or second disk), wherever it
  /// is mounted.
  void callInternal(const fs::path& drive) {
    struct stat st {};
    if (::stat(drive.c_str(), &st) == 0) internal_[st.st_dev] = true;
  }
  bool isInternal(const fs::path& path) const override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && internal_.contains(st.st_dev)) return true;
    return POSIXVolumeInspector::isInternal(path);
  }

  std::function<void(const fs::path&)> onMounted;

 private:
  std::map<dev_t, std::string> names_;
  std::map<dev_t, bool> internal_;
};

/// Runs work in a child process with a mount namespace of its own; nullopt where the system
/// refuses one.
std::optional<std::string> inOwnMountNamespace(const std::function<std::string()>& work) {
  return test::inChildProcess(
      [] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
      },
      work);
}

bool mountDrive(const fs::path& at) {
  fs::create_directories(at);
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4m") == 0;
}

struct LogLines {
  LogLines() {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    });
  }
  ~LogLines() { setLogSink({}); }
  bool any(const std::string& part) {
    std::lock_guard lock(mutex);
    for (const auto& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

std::optional<JobJournal> journalAt(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  return decodeJobJournal(test::readFile(file));
}

JournalPlaced recordOf(const fs::path& root, const std::string& rel, const std::string& bytes,
                       std::optional<std::string> volume) {
  ManifestEntry entry;
  entry.sha256 = sha256Hex(bytes);
  entry.path = rel;
  entry.size = static_cast<std::int64_t>(bytes.size());
  entry.captureDate = Date{1714731300};
  entry.camera = "Cam";
  entry.runId = "card-x";
  entry.originalName = fs::path(rel).filename().string();
  return JournalPlaced::make(root.string(), entry, std::move(volume));
}

std::vector<std::string> recordedPaths(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& e : Manifest::load(root).entries) paths.push_back(e.path + "|" + e.sha256);
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

// Card X was carried onto drive A at /media/T7 and cut short: its journals (one naming its drive,
// one of an earlier version naming none) hold placed records and a partial. Drive B, another
// card's files under the same names and sizes, takes A's folder at some moment of the next job:
// nothing of X's may reach B's manifest, and nothing of X's may be dropped for what B lacks.
// With A back, every record lands in A's manifest and the partial goes.
TEST(JournalDrives, ADriveSwappedAtTheFolderNeverTakesAnotherDrivesRecords) {
  struct Case {
    const char* name;
    int swapAtCheck;  // the replay's check of the copy root B replaces A before (0: before it all)
    bool bKnown;      // B's identity can be told
  };
  const Case cases[] = {
      {"before the job", 0, true},
      {"once the drive was first checked", 1, true},
      {"between the check of the files and the manifest write", 2, true},
      {"B's identity unknown", 0, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path media = dir / "media";
    const fs::path t7 = media / "T7";
    const fs::path copy = t7 / "Photos";
    const fs::path journals = dir / "Journal";
    auto problems = inOwnMountNamespace([&]() -> std::string {
      test::Problems p;
      const fs::path stashA = dir / "A";
      const fs::path stashB = dir / "B";
      if (!mountDrive(stashA) || !mountDrive(stashB)) return "";  // cannot mount: nothing to see
      NamedDrives volumes({media});
      volumes.name(stashA, "uuid-A");
      if (c.bKnown) volumes.name(stashB, "uuid-B");
      fs::create_directories(t7);
      fs::create_directories(journals);

      // Drive A, as the cut-short job left it.
      const std::map<std::string, std::string> x = {
          {"IMG_0001.JPG", "x-one"}, {"IMG_0002.JPG", "x-two"}, {"IMG_0003.JPG", "x-three"}};
      for (const auto& [name, bytes] : x) test::writeFile(stashA / "Photos" / name, bytes);
      const std::string partial = (copy / "IMG_0004.JPG.vessik-partial").string();
      test::writeFile(stashA / "Photos/IMG_0004.JPG.vessik-partial", "half");
      JobJournal named{"x", {partial}, {}, false, {{copy.string(), "uuid-A"}}};
      named.placed = {recordOf(copy, "IMG_0001.JPG", x.at("IMG_0001.JPG"), "uuid-A"),
                      recordOf(copy, "IMG_0002.JPG", x.at("IMG_0002.JPG"), "uuid-A")};
      named.save(journals);
      JobJournal earlier{
          "old", {}, {recordOf(copy, "IMG_0003.JPG", x.at("IMG_0003.JPG"), {})}, false, {}};
      earlier.save(journals);
      // Drive B: another card, same names and sizes, other bytes; no IMG_0002.
      test::writeFile(stashB / "Photos/IMG_0001.JPG", "b-one");
      test::writeFile(stashB / "Photos/IMG_0003.JPG", "b-three");
      const std::string bBefore = test::treeHash(stashB);

      const auto swapTo = [&](const fs::path& drive) {
        ::umount2(t7.c_str(), MNT_DETACH);
        return test::bindDrive(drive, t7);
      };
      if (!swapTo(c.swapAtCheck == 0 ? stashB : stashA)) return "cannot bind a drive";
      int checks = 0;
      volumes.onMounted = [&](const fs::path& folder) {
        if (folder == copy && ++checks == c.swapAtCheck) swapTo(stashB);
      };
      JobJournal::replay(journals, volumes);
      volumes.onMounted = nullptr;
      if (c.swapAtCheck != 0 && checks < c.swapAtCheck) swapTo(stashB);
      JobJournal::recover(journals, "next", volumes);

      p.check(test::treeHash(stashB) == bBefore, "B was written to");
      p.check(!fs::exists(stashA / "Photos" / Manifest::fileName), "A written while away");
      auto kept = journalAt(journals / "x.json");
      p.check(kept && kept->placed == named.placed && kept->partials == named.partials,
              "the named journal lost what B cannot tell");
      auto keptEarlier = journalAt(journals / "old.json");
      p.check(keptEarlier && keptEarlier->placed == earlier.placed,
              "the earlier version's record was dropped on B");

      // A is back: its records land in its own manifest, its partial goes.
      if (!swapTo(stashA)) return "cannot bind A again";
      JobJournal::replay(journals, volumes);
      JobJournal::recover(journals, "next", volumes);
      std::vector<std::string> expected;
      for (const auto& [name, bytes] : x) expected.push_back(name + "|" + sha256Hex(bytes));
      p.check(recordedPaths(copy) == expected, "A's manifest lacks X's records");
      p.check(!fs::exists(stashA / "Photos/IMG_0004.JPG.vessik-partial"), "A's partial stayed");
      p.check(!fs::exists(journals / "x.json") && !fs::exists(journals / "old.json"),
              "the journals stayed");
      p.check(test::treeHash(stashB) == bBefore, "B was written to later");
      return p.text;
    });
    if (!problems) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*problems, "") << c.name;
  }
}

// A job saved its records and died before its moves; another job then wrote other bytes of the
// same sizes at those names on the same drive. The plan, replay and recovery read each file: only
// the one holding its record's bytes is recorded, the other's record leaves, and no file changes.
TEST(JournalDrives, ARecordOnItsOwnDriveIsTakenOnlyForItsOwnBytes) {
  test::TempDir dir;
  const fs::path media = dir / "media";
  const fs::path t7 = media / "T7";
  const fs::path copy = t7 / "Photos";
  const fs::path journals = dir / "Journal";
  auto problems = inOwnMountNamespace([&]() -> std::string {
    test::Problems p;
    if (!mountDrive(t7)) return "";
    NamedDrives volumes({media});
    volumes.name(t7, "uuid-A");
    fs::create_directories(journals);
    test::writeFile(copy / "IMG_0001.JPG", "own-one");
    test::writeFile(copy / "IMG_0002.JPG", "new-two");  // another card's, same size
    JobJournal dead{"x", {}, {}, false, {{copy.string(), "uuid-A"}}};
    dead.placed = {recordOf(copy, "IMG_0001.JPG", "own-one", "uuid-A"),
                   recordOf(copy, "IMG_0002.JPG", "own-two", "uuid-A")};
    dead.save(journals);

    const auto counted = JobJournal::collectPlaced(journals, volumes);
    const std::vector<ManifestEntry> expected{dead.placed[0].entry()};
    p.check(counted.contains(copy.string()) && counted.at(copy.string()).entries == expected,
            "the plan counts another job's bytes as placed");
    JobJournal::replay(journals, volumes);
    p.check(Manifest::load(copy).entries == expected, "another job's bytes were recorded");
    JobJournal::recover(journals, "next", volumes);
    p.check(!fs::exists(journals / "x.json"), "the record of bytes not there stayed");
    p.check(test::readFile(copy / "IMG_0001.JPG") == "own-one" &&
                test::readFile(copy / "IMG_0002.JPG") == "new-two",
            "a file on the drive changed");
    return p.text;
  });
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*problems, "");
}

// A partial listed on a drive that went counts as never made only when the nearest folder
// standing above it is on that drive: never a removable root, nor another drive at its folder.
// A copy folder its user deleted from a drive that is there closes what the journal held there.
TEST(JournalDrives, AMountPointsParentIsNeverTheDrive) {
  enum class Then {
    pulledFolderRemoved,
    pulledRootsRemoved,
    folderNeverMade,
    foldersNeverMadeOnAnInternalDisk,
    copyDeleted,
    otherDriveNoCopy
  };
  struct Case {
    const char* name;
    Then then;
    bool closed;  // the journal is gone afterwards
  };
  const Case cases[] = {
      {"drive pulled, its mount folder removed", Then::pulledFolderRemoved, false},
      {"drive pulled, the user's removable root removed too", Then::pulledRootsRemoved, false},
      {"drive there, the partial's folder never made", Then::folderNeverMade, true},
      // As a power loss leaves it: the folders made before it never reached the disk.
      {"a disk called internal there, the partial's folders never made",
       Then::foldersNeverMadeOnAnInternalDisk, true},
      {"drive there, the copy folder deleted by its user", Then::copyDeleted, true},
      {"another drive at the folder, without the copy folder", Then::otherDriveNoCopy, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path media = dir / "media";
    const fs::path user = media / "me";
    const fs::path t7 = user / "T7";
    const fs::path copy = t7 / "Photos";
    const fs::path journals = dir / "Journal";
    auto problems = inOwnMountNamespace([&]() -> std::string {
      test::Problems p;
      const fs::path stashA = dir / "A";
      const fs::path stashB = dir / "B";
      if (!mountDrive(stashA) || !mountDrive(stashB)) return "";
      NamedDrives volumes({user, media});
      volumes.name(stashA, "uuid-A");
      volumes.name(stashB, "uuid-B");
      fs::create_directories(t7);
      fs::create_directories(journals);
      if (!test::bindDrive(stashA, t7)) return "cannot bind a drive";
      test::writeFile(copy / "2023/IMG_0001.JPG", "one");
      const std::string partial = (copy / "2024/IMG_0003.JPG.vessik-partial").string();
      JobJournal journal{"x", {partial}, {}, false, {{copy.string(), "uuid-A"}}};
      journal.placed = {recordOf(copy, "2023/IMG_0001.JPG", "one", "uuid-A")};
      journal.save(journals);

      switch (c.then) {
        case Then::pulledFolderRemoved:
        case Then::pulledRootsRemoved:
          ::umount2(t7.c_str(), MNT_DETACH);
          fs::remove(t7);
          if (c.then == Then::pulledRootsRemoved) fs::remove(user);
          // An earlier version's journal names no drive for its partial.
          journal.drives.clear();
          journal.placed.clear();
          journal.save(journals);
          break;
        case Then::folderNeverMade:
          journal.placed.clear();
          journal.save(journals);
          break;
        case Then::foldersNeverMadeOnAnInternalDisk:
          volumes.callInternal(stashA);
          journal.placed.clear();
          journal.partials = {(copy / "2024/2024-06/IMG_0003.JPG.vessik-partial").string()};
          journal.save(journals);
          break;
        case Then::copyDeleted:
          fs::remove_all(copy);
          break;
        case Then::otherDriveNoCopy:
          ::umount2(t7.c_str(), MNT_DETACH);
          if (!test::bindDrive(stashB, t7)) return "cannot bind B";
          break;
      }
      LogLines log;
      JobJournal::recover(journals, "next", volumes);
      auto left = journalAt(journals / "x.json");
      p.check(left.has_value() == !c.closed, c.closed ? "the journal stayed" : "journal closed");
      if (left) p.check(left->partials == journal.partials, "the partial left the list");
      if (c.then == Then::copyDeleted) {
        p.check(log.any("is no longer on its drive"), "no line says the copy folder is gone");
      }
      return p.text;
    });
    if (!problems) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*problems, "") << c.name;
  }
}

// A drive mounted right at a removable root (/mnt) is its own root: a partial listed in a folder
// never made there is gone, while the root left by the drive, once pulled, is never the drive.
TEST(JournalDrives, ADriveMountedAtARemovableRootIsItsOwnRoot) {
  struct Case {
    const char* name;
    bool named;   // the journal names the drive
    bool pulled;  // the drive is gone from the root
    bool closed;  // the journal is gone afterwards
  };
  const Case cases[] = {
      {"the drive there", true, false, true},
      {"the drive pulled", true, true, false},
      {"the drive pulled, a journal naming none", false, true, false},
  };
  const fs::path root = "/mnt";
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path journals = dir / "Journal";
    auto problems = inOwnMountNamespace([&]() -> std::string {
      test::Problems p;
      if (!fs::is_directory(root) || !mountDrive(root)) return "";
      NamedDrives volumes({root});
      volumes.name(root, "uuid-A");
      fs::create_directories(journals);
      const std::string partial = (root / "2024/IMG_0003.JPG.vessik-partial").string();
      JobJournal journal{"x", {partial}, {}, false, {}};
      if (c.named) journal.drives = {{root.string(), "uuid-A"}};
      journal.save(journals);
      if (c.pulled) ::umount2(root.c_str(), MNT_DETACH);
      JobJournal::recover(journals, "next", volumes);
      p.check(fs::exists(journals / "x.json") == !c.closed,
              c.closed ? "the journal stayed" : "the journal closed");
      return p.text;
    });
    if (!problems) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*problems, "") << c.name;
  }
}

namespace {

/// A child process that holds a job's lock until told to die (without any destructor).
struct LiveJob {
  pid_t pid = -1;
  int go[2] = {-1, -1};

  LiveJob(const fs::path& journals, const std::string& jobId,
          const std::function<void()>& whileHeld = {}) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      auto lock = JobLock::tryAcquire(journals, jobId);
      if (lock && whileHeld) whileHeld();
      char byte = lock ? '1' : '0';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(go[0], &byte, 1);
      ::_exit(0);
    }
    char byte = 0;
    held = ::read(ready[0], &byte, 1) == 1 && byte == '1';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  void die() {
    if (pid <= 0) return;
    (void)!::write(go[1], "x", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
  ~LiveJob() {
    die();
    for (int fd : go) ::close(fd);
  }
  bool held = false;
};

}  // namespace

// A running job's records are its own to write: replay and collection leave its journal until
// its lock is free.
TEST(JournalLocks, NoReplayOfALiveJobsJournal) {
  test::JournalFixture f;
  JournalPlaced record = f.placed(f.attached, "2024/A.JPG", "photo");
  LiveJob live(f.journals, "live", [&] {
    JobJournal{"live", {}, {record}, false, {}}.save(f.journals);
  });
  ASSERT_TRUE(live.held);
  EXPECT_TRUE(JobJournal::collectPlaced(f.journals, f.filter).empty());
  JobJournal::replay(f.journals, f.filter);
  EXPECT_FALSE(fs::exists(Manifest::fileURL(f.attached)));
  EXPECT_TRUE(fs::exists(f.journals / "live.json"));

  live.die();
  JobJournal::replay(f.journals, f.filter);
  EXPECT_EQ(Manifest::load(f.attached).entries, std::vector{record.entry()});
}

// A job killed once its journal went leaves its lock file; the next job on the folder removes
// it, and never a live job's.
TEST(JournalLocks, DeadLockFilesGoWithTheNextJobAndLiveOnesStay) {
  test::JournalFixture f;
  { LiveJob dead(f.journals, "dead"); }
  ASSERT_TRUE(fs::exists(f.journals / "dead.lock"));
  LiveJob live(f.journals, "live");
  ASSERT_TRUE(live.held);

  // A journal save that died before its rename, and one still writing.
  test::writeFile(f.journals / ".dead.json.tmp-AbC123", "{");
  TemporaryFile writing = createTemporaryBeside(f.journals / "live.json");

  JobJournal::recover(f.journals, "next", f.filter);
  EXPECT_FALSE(fs::exists(f.journals / "dead.lock"));
  EXPECT_FALSE(fs::exists(f.journals / ".dead.json.tmp-AbC123"));
  EXPECT_TRUE(fs::exists(writing.path)) << "a live save keeps its temporary";
  EXPECT_TRUE(fs::exists(f.journals / "live.lock"));
  EXPECT_FALSE(JobLock::tryAcquire(f.journals, "live")) << "the live job keeps its lock";
  live.die();
  ::close(writing.fd);
  ::close(writing.lock);
  JobJournal::recover(f.journals, "next", f.filter);
  EXPECT_TRUE(fs::is_empty(f.journals));
}

// A dead job listed a name before it made its file; a live job lists the same name now (its own
// file there, or the dead job's it is about to step past). Recovery leaves the file and the name
// until that job is gone.
TEST(JournalLocks, APartialALiveJobListsIsLeftToIt) {
  test::JournalFixture f;
  const fs::path partial = f.attached / "2024/A.JPG.vessik-partial";
  test::writeFile(partial, "the live job's bytes");
  JobJournal{"dead", {partial.string()}, {}, false, {}}.save(f.journals);
  LiveJob live(f.journals, "live", [&] {
    JobJournal{"live", {partial.string()}, {}, false, {}}.save(f.journals);
  });
  ASSERT_TRUE(live.held);
  JobJournal::recover(f.journals, "next", f.filter);
  EXPECT_TRUE(fs::exists(partial));
  auto kept = f.journal("dead.json");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->partials, std::vector{partial.string()});

  live.die();
  JobJournal::recover(f.journals, "next", f.filter);
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(f.journals / "dead.json"));
}

// A job noted the partial file it made; once it died, another job may have made its own at that
// name (the first one gone meanwhile). Recovery deletes only the file the job made, and the name
// leaves the journal either way.
TEST(JournalPartials, RecoveryDeletesOnlyTheFileItsJobMade) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "another file at the name" : "the file the job made");
    test::JournalFixture f;
    const fs::path partial = f.attached / "2024/A.JPG.vessik-partial";
    test::writeFile(partial, "the dead job's bytes");
    const std::optional<FileIdentity> made = identityAt(partial);
    ASSERT_TRUE(made);
    if (made->generation == 0) GTEST_SKIP() << "this file system keeps no inode generation";
    JobJournal dead{"dead", {partial.string()}, {}, false, {}};
    dead.noteMade(partial.string(), *made);
    ASSERT_EQ(dead.made.size(), 1u);
    dead.save(f.journals);
    if (replaced) {
      fs::remove(partial);
      test::writeFile(partial, "another job's bytes");
    }
    JobJournal::recover(f.journals, "next", f.filter);
    EXPECT_EQ(fs::exists(partial), replaced);
    EXPECT_FALSE(fs::exists(f.journals / "dead.json"));
  }
}
