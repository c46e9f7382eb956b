// A notes job's writes while another program holds the notes folder's lock: a run's checkpoint
// and the folder's write end at the job's stop, naming whom they wait for, the folder as it was;
// let go, the folder is written.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"
#include "engine/notes/notes_folder.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

struct HeldNotesFolder {
  test::TempDir dir;
  fs::path drive = dir / "drive";
  fs::path folder = drive / LibraryNotes::folderName;
  std::unique_ptr<test::HeldManifestLock> holder;

  HeldNotesFolder() {
    fs::create_directories(folder);
    test::writeFile(drive / "a.jpg", "photo");
    holder = std::make_unique<test::HeldManifestLock>(folder / LibraryNotes::writerLockName,
                                                      test::HeldManifestLock::BareFlock{});
  }
};

FileNote noteOf(const std::string& path) {
  FileNote note(path, FileNote::Kind::photo, 5, Date{1714731300});
  note.looked = LibraryNotes::lookVersion;
  return note;
}

}  // namespace

TEST(NotesLock, TheFoldersWriteWaitingForAnotherProgramNamesItAndEndsAtTheJobsStop) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system's lock table cannot be read";
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "let go");
    HeldNotesFolder held;
    ASSERT_NE(held.holder->pid(), 0);
    test::ListeningThread writer([&] {
      LibraryNotes::writeNotesFolder(held.drive, {noteOf("a.jpg")}, {}, "Drive", Date{1714731300});
    });
    const LockWait wait = writer.waiting();
    EXPECT_EQ(wait.pid, held.holder->pid());
    EXPECT_FALSE(wait.program.empty());
    EXPECT_EQ(wait.writing, held.folder / "catalog.jsonl");
    if (stop) {
      writer.control().stop();
      EXPECT_EQ(writer.end(), "stopped");
      EXPECT_FALSE(fs::exists(held.folder / "catalog.jsonl"));
      EXPECT_TRUE(fs::exists(held.folder / LibraryNotes::writerLockName));
      EXPECT_TRUE(held.holder->release());
    } else {
      EXPECT_TRUE(held.holder->release());
      EXPECT_EQ(writer.end(), "");
      EXPECT_TRUE(fs::exists(held.folder / "CONTEXT.md"));
    }
  }
}

// The run's own control, read only: a checkpoint that waits for the lock ends at its stop, and
// the run ends with what it looked at.
TEST(NotesLock, ARunsCheckpointWaitingForAnotherProgramEndsAtItsStop) {
  HeldNotesFolder held;
  ASSERT_NE(held.holder->pid(), 0);
  RunControl control;
  LibraryNotes::BuildOptions options;
  options.saveEvery = 1;
  options.control = &control;
  // Stopped while its one look is under way: the checkpoint after it finds the lock taken.
  options.look = [&](const fs::path& url, const std::string& path) {
    control.stop();
    FileNote note(path, FileNote::Kind::photo, fileSize(url), fileModificationDate(url));
    note.looked = LibraryNotes::lookVersion;
    return std::optional<FileNote>(note);
  };
  const LibraryNotes::Outcome outcome = LibraryNotes::build(held.drive, options);
  EXPECT_EQ(outcome.looked, 1);
  EXPECT_EQ(outcome.notes.size(), 1u);
  EXPECT_FALSE(fs::exists(held.folder / "catalog.jsonl"));
  EXPECT_TRUE(held.holder->release());
}
