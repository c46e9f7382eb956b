// What a journal names must lie on a copy its job wrote to, reached with no link followed:
// recovery deletes and replay records nothing elsewhere.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/store/journal_fixture.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"

using namespace vessik;
using namespace vessik::test;
namespace fs = std::filesystem;

namespace {

/// Every existing folder attached, on one file system: as the system answers for the computer's
/// own disk, where a journal's crafted paths may point.
struct EverythingAttached : VolumeInspector {
  bool isMounted(const fs::path& folder) const override { return fs::is_directory(folder); }
  std::optional<std::string> deviceID(const fs::path&) const override { return "disk"; }
  std::optional<std::int64_t> freeBytes(const fs::path&) const override { return {}; }
  bool isInternal(const fs::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const fs::path&) const override { return {}; }
  std::optional<std::string> volumeUUID(const fs::path&) const override { return "vol"; }
};

}  // namespace

TEST(JournalLinks, RecoveryDeletesNoPartialOutsideTheJobsCopiesNorThroughALink) {
  struct Case {
    const char* what;
    bool namesDrives;     // the job could tell its copy's drive
    const char* partial;  // below the test's folder
  };
  const std::vector<Case> cases = {
      {"a partial outside any copy", true, "home/thesis.md.vessik-partial"},
      {"through a linked folder on the copy", true, "C1/2026/thesis.md.vessik-partial"},
      {"through a linked folder, no drive named", false, "C1/2026/thesis.md.vessik-partial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f;
    const fs::path home = f.dir / "home";
    writeFile(home / "thesis.md.vessik-partial", "the user's own file");
    fs::create_symlink(home, f.attached / "2026");
    writeFile(f.attached / "own.jpg.vessik-partial", "left by the job");
    const std::string canary = treeHash(home);

    JobJournal journal;
    journal.jobId = "crafted";
    journal.finished = true;
    journal.partials = {(f.dir / c.partial).string(),
                        (f.attached / "own.jpg.vessik-partial").string()};
    if (c.namesDrives) journal.drives[f.attached.string()] = "vol";
    ASSERT_TRUE(journal.save(f.journals));

    JobJournal::recover(f.journals, "current", EverythingAttached{});
    EXPECT_EQ(treeHash(home), canary);
    // The job's own partial on its copy still goes, and with it the journal.
    EXPECT_FALSE(fs::exists(f.attached / "own.jpg.vessik-partial"));
    EXPECT_FALSE(f.journal("crafted.json"));
  }
}

TEST(JournalLinks, ReplayRecordsOnlyFilesOnTheJobsCopiesReachedWithNoLink) {
  struct Case {
    const char* what;
    const char* copyRoot;  // below the test's folder
    const char* path;
  };
  const std::vector<Case> cases = {
      {"a copy root its job did not write to", "home", "notes.txt"},
      {"a file through a linked folder on the copy", "C1", "2026/notes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f;
    const fs::path home = f.dir / "home";
    fs::create_directories(home);
    fs::create_symlink(home, f.attached / "2026");
    JobJournal journal;
    journal.jobId = "crafted";
    journal.drives[f.attached.string()] = "vol";
    // The record's file stands where it names it, with its bytes: only where it lies is wrong.
    journal.placed = {f.placed(f.dir / c.copyRoot, c.path, "the user's notes")};
    journal.placed.push_back(f.placed(f.attached, "own.jpg", "placed by the job"));
    ASSERT_TRUE(journal.save(f.journals));
    const std::string canary = treeHash(home);

    JobJournal::replay(f.journals, EverythingAttached{});
    EXPECT_EQ(treeHash(home), canary);
    EXPECT_FALSE(fs::exists(Manifest::fileURL(home)));
    std::vector<std::string> recorded;
    for (const ManifestEntry& entry : Manifest::load(f.attached).entries) {
      recorded.push_back(entry.path);
    }
    EXPECT_EQ(recorded, std::vector<std::string>{"own.jpg"});
  }
}
