// A drive that goes while its library notes are made, as a desktop's disk service takes a drive
// pulled or ejected by force (a lazy unmount), leaving its mount point folder on the computer's
// own disk: the notes are not written, that folder gets nothing, and a run once it is back writes
// them on the drive.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"
#include "engine/notes/notes_folder.hpp"
#include "support/test_support.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::Problems;
using test::TempDir;

LibraryNotes::BuildOptions looksReadingNothing() {
  LibraryNotes::BuildOptions options;
  options.saveEvery = 1;
  options.look = [](const fs::path&, const std::string& path) {
    FileNote note(path, FileNote::Kind::photo, 4, Date{1714731300});
    note.looked = LibraryNotes::lookVersion;
    return std::optional<FileNote>(note);
  };
  return options;
}

TEST(NotesGoneDrive, NotesOfADriveThatWentAreNotWrittenWhereItWas) {
  TempDir dir;
  const fs::path drive = dir / "drive";
  const fs::path mountPoint = dir / "T9";
  fs::create_directories(mountPoint);
  for (const char* name : {"DCIM/a.jpg", "DCIM/b.jpg", "DCIM/c.jpg"}) {
    test::writeFile(drive / name, "data");
  }
  auto result = test::withBoundDrive(drive, mountPoint, [&] {
    Problems p;
    bool taken = false;
    LibraryNotes::BuildOptions options = looksReadingNothing();
    options.progress = [&](const LibraryNotes::Progress&) {
      if (!taken) taken = test::takeDriveAway(mountPoint);
    };
    const LibraryNotes::Outcome outcome = LibraryNotes::build(mountPoint, options);
    p.check(taken, "the drive was taken away");
    try {
      LibraryNotes::writeNotesFolder(mountPoint, outcome.notes, {}, "T9", Date{1714731300},
                                     outcome.heldRoot.get());
      p.check(false, "the notes are not written");
    } catch (const LibraryNotes::NotesError& e) {
      p.check(e.kind() == LibraryNotes::NotesError::Case::driveGone, "the drive is gone");
    }
    p.check(fs::is_empty(mountPoint), "the mount point folder holds nothing");

    if (!test::bindDrive(drive, mountPoint)) return std::string("could not plug it again");
    const LibraryNotes::Outcome again = LibraryNotes::build(mountPoint, looksReadingNothing());
    LibraryNotes::writeNotesFolder(mountPoint, again.notes, {}, "T9", Date{1714731300},
                                   again.heldRoot.get());
    p.check(LibraryNotes::readCatalog(drive).size() == 3, "the drive's catalog has every note");
    p.check(fs::exists(drive / "Vessik Notes/CONTEXT.md"), "the drive has its notes");
    return p.text;
  });
  if (!result) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*result, "");
}

}  // namespace
}  // namespace vessik
