// The files the system keeps on drives, read where someone else put a link, a FIFO, a device or a
// file too large at their names: read as nothing, never followed, never waited on, and set aside
// (never written through) by the next write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/record_file.hpp"
#include "engine/mirror/drive_index.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/file_note.hpp"
#include "engine/notes/summaries.hpp"
#include "engine/tidy/move_log.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;
using test::TempDir;

namespace {

// Entries made for two paths differ only in path and originalName; the hash is 64 letters, the
// length of a SHA-256 in hex, and belongs to no real content.
ManifestEntry manifestEntry(const std::string& path) {
  ManifestEntry entry;
  entry.sha256 = std::string(64, 'a');
  entry.path = path;
  entry.size = 1;
  entry.captureDate = Date{1714731300};
  entry.camera = "Cam";
  entry.runId = "run";
  entry.originalName = path;
  return entry;
}

DriveIndex oneFileIndex() {
  DriveIndex index;
  index.entries["a.jpg"] = DriveIndex::Entry{1, 1000, std::nullopt, std::nullopt};
  return index;
}

// Serves as both make and write for the move log, so it loads through loadForWriting before it
// saves: on a good log it adds one run to those already there, and on a bad one the load and the
// save together must set it aside.
void addMoveRun(const fs::path& folder) {
  MoveLog log = MoveLog::loadForWriting(folder);
  MoveRun run;
  run.id = "run";
  log.runs.push_back(run);
  MoveLog::save(log, folder);
}

ShootCollections someCollections() { return ShootCollections{"x", {}, Date{1000}}; }

/// One kind of file the system keeps at a drive's root: how to make a good one, how many items a
/// reader finds, and the writer that must set a bad one aside (none: its writer is elsewhere).
struct Record {
  const char* name;
  // Relative to the drive's root, and may name a folder first, as the notes files do.
  fs::path file;
  std::size_t largest;  // 0: no bound (read as it is parsed, never held whole)
  // Also run on the outside folder, and as the first step of the too-large case.
  std::function<void(const fs::path& root)> make;
  // Must be above zero for what make leaves, or a zero on a hostile file would prove nothing.
  std::function<std::size_t(const fs::path& root)> count;
  std::function<void(const fs::path& root)> write;
};

std::vector<Record> records() {
  return {
      {"drive index", DriveIndex::fileName, DriveIndex::largestFile,
       [](const fs::path& root) { DriveIndex::write(root, oneFileIndex()); },
       [](const fs::path& root) {
         // Both readers of the same file are asked; the sizes are unsigned, so the sum is zero
         // only when each of them reads nothing.
         return DriveIndex::load(root).entries.size() + PackedDriveIndex::load(root).size();
       },
       [](const fs::path& root) { DriveIndex::write(root, oneFileIndex()); }},
      {"move log", MoveLog::fileName, MoveLog::largestFile, addMoveRun,
       [](const fs::path& root) { return MoveLog::load(root).runs.size(); }, addMoveRun},
      {"notes catalog", fs::path(LibraryNotes::folderName) / "catalog.jsonl",
       LibraryNotes::largestCatalog,
       [](const fs::path& root) {
         LibraryNotes::writeCatalog(root, {FileNote("a.jpg", FileNote::Kind::photo, 1, Date{9})});
       },
       [](const fs::path& root) { return LibraryNotes::readCatalog(root).size(); }, nullptr},
      {"summaries", fs::path(LibraryNotes::folderName) / "summaries.json",
       LibraryNotes::largestNotesFile,
       [](const fs::path& root) {
         test::writeFile(root / LibraryNotes::folderName / "summaries.json",
                         LibraryNotes::summariesText({{"day", {"hash", "words", "rules"}}}));
       },
       [](const fs::path& root) { return LibraryNotes::readSummaries(root).size(); }, nullptr},
      {"collections", fs::path(LibraryNotes::folderName) / "collections.json",
       LibraryNotes::largestNotesFile,
       [](const fs::path& root) { ShootCollections::save(someCollections(), root); },
       [](const fs::path& root) { return ShootCollections::load(root).size(); },
       [](const fs::path& root) { ShootCollections::save(someCollections(), root); }},
      {"manifest", "vessik-manifest.json", 0,
       [](const fs::path& root) { Manifest::appendEntries({manifestEntry("a.jpg")}, root); },
       [](const fs::path& root) { return Manifest::load(root).entries.size(); },
       [](const fs::path& root) { Manifest::appendEntries({manifestEntry("b.jpg")}, root); }},
  };
}

/// What stands at a record's name instead of the record.
enum class Hostile { fifo, linkToZero, linkOutside, tooLarge };

const char* nameOf(Hostile hostile) {
  switch (hostile) {
    case Hostile::fifo:
      return "a FIFO";
    case Hostile::linkToZero:
      return "a link to /dev/zero";
    case Hostile::linkOutside:
      return "a link to a record outside the drive";
    case Hostile::tooLarge:
      return "a file larger than the bound";
  }
  return "";
}

/// Puts hostile at root/record.file; outside holds a good record of the same kind.
void place(Hostile hostile, const Record& record, const fs::path& root, const fs::path& outside) {
  const fs::path file = root / record.file;
  // Neither mkfifo nor create_symlink makes missing parents, and the notes files and the journal
  // lie in folders that do not exist yet.
  fs::create_directories(file.parent_path());
  switch (hostile) {
    case Hostile::fifo:
      // ASSERT_EQ leaves the function with a bare return, which is why place has to return void.
      ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
      break;
    case Hostile::linkToZero:
      // Reading /dev/zero never reaches an end, so a reader that followed the link would not come
      // back with an answer.
      fs::create_symlink("/dev/zero", file);
      break;
    case Hostile::linkOutside:
      // The target is a good record, so a reader that follows the link gives itself away by
      // finding items, and a writer by changing the outside folder.
      fs::create_symlink(outside / record.file, file);
      break;
    case Hostile::tooLarge:
      // A good record, then a hole up to one byte past the bound: takes no room on the disk.
      record.make(root);
      // One byte over is the smallest size that must be refused. The good record at the front
      // means that a reader taking only the first part would still find items.
      ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(record.largest) + 1), 0);
      break;
  }
}

// Lists the neighbours of file whose names continue it with ".unreadable-" and some ending;
// collections.json itself does not match. Only names are compared, so a FIFO or a link in the
// folder is never opened.
std::vector<fs::path> setAside(const fs::path& file) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-")) {
      out.push_back(entry.path());
    }
  }
  return out;
}

// Looks at the name itself without following a link, so a link to /dev/zero is a symlink here and
// not a character device. A path that is gone gives not_found, which differs from any placed type.
fs::file_type typeAt(const fs::path& path) { return fs::symlink_status(path).type(); }

}  // namespace

TEST(RecordFiles, AnythingButARegularFileWithinItsBoundReadsAsNothingAndIsSetAsideByTheWriter) {
  for (const Record& record : records()) {
    for (Hostile hostile :
         {Hostile::fifo, Hostile::linkToZero, Hostile::linkOutside, Hostile::tooLarge}) {
      // With no bound there is no size one past it, so the manifest is tried with the other three
      // shapes only.
      if (hostile == Hostile::tooLarge && record.largest == 0) continue;
      SCOPED_TRACE(std::string(record.name) + " as " + nameOf(hostile));
      TempDir drive;
      TempDir outside;
      record.make(outside.path());
      ASSERT_GT(record.count(outside.path()), 0u);
      // Taken before the hostile file is placed and compared at the end, so it covers the reader
      // and the writer alike.
      const std::string canary = test::treeHash(outside.path());

      place(hostile, record, drive.path(), outside.path());
      const fs::path file = drive / record.file.string();
      const fs::file_type placed = typeAt(file);
      // Nothing holds the other end of the FIFO, so a plain blocking open would hang the test at
      // this call.
      EXPECT_EQ(record.count(drive.path()), 0u);
      EXPECT_EQ(typeAt(file), placed);  // a reader changes nothing

      // An empty std::function is false: the notes catalog and the summaries stop after the
      // reading half.
      if (record.write) {
        record.write(drive.path());
        const std::vector<fs::path> aside = setAside(file);
        ASSERT_EQ(aside.size(), 1u);
        // The same type under the new name shows that the thing itself was moved: a link is still
        // a link, not a copy of what it points to.
        EXPECT_EQ(typeAt(aside[0]), placed);
        EXPECT_EQ(typeAt(file), fs::file_type::regular);
        // The reader accepts what the writer left at the old name, so the drive is usable again
        // after one write.
        EXPECT_GT(record.count(drive.path()), 0u);
      }
      EXPECT_EQ(test::treeHash(outside.path()), canary);
    }
  }
}

// Runs collection and recovery over a journal folder whose one entry is hostile, then checks that
// the entry, the partial it would have named and the outside journal are all still there.
TEST(RecordFiles, AJournalThatIsNoRegularFileIsLeftAloneByRecovery) {
  for (Hostile hostile :
       {Hostile::fifo, Hostile::linkToZero, Hostile::linkOutside, Hostile::tooLarge}) {
    SCOPED_TRACE(nameOf(hostile));
    TempDir dir;
    const fs::path journals = dir / "Journal";
    const fs::path copy = dir / "Copy";
    fs::create_directories(copy);
    // A finished journal naming a partial on the copy: recovery, reading it, would delete the
    // partial and the journal.
    const fs::path partial = copy / "a.jpg.vessik-partial";
    test::writeFile(partial, "left");
    JobJournal journal;
    // Has to match "old.json" below, the name that place truncates or links to, and has to differ
    // from the "current" job given to recover.
    journal.jobId = "old";
    journal.partials = {partial.string()};
    journal.finished = true;
    // Borrows Record so that place can be used; count and write stay empty because this test calls
    // JobJournal itself.
    const Record asJournal{"journal",
                           "old.json",
                           JobJournal::largestFile,
                           [&](const fs::path& root) { journal.save(root); },
                           nullptr,
                           nullptr};
    TempDir outside;
    asJournal.make(outside.path());
    const std::string canary = test::treeHash(outside.path());
    place(hostile, asJournal, journals, outside.path());
    const fs::file_type placed = typeAt(journals / "old.json");

    // Accepts any folder that exists, the copy among them, so a partial that survives was not
    // spared by the filter.
    const FolderFilter filter = [&](const fs::path& folder) { return fs::is_directory(folder); };
    EXPECT_TRUE(JobJournal::collectPlaced(journals, filter).empty());
    JobJournal::recover(journals, "current", filter);
    EXPECT_EQ(typeAt(journals / "old.json"), placed);
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_EQ(test::treeHash(outside.path()), canary);
  }
}

// The bound is inclusive: eight bytes are returned whole under a bound of 8, and under 7 the
// answer is nothing, not the first seven bytes.
TEST(RecordFiles, ReadingTakesRegularFilesUpToTheirBoundOnly) {
  TempDir dir;
  test::writeFile(dir / "eight", "12345678");
  EXPECT_EQ(readRecordFile(dir / "eight", 8), "12345678");
  EXPECT_EQ(readRecordFile(dir / "eight", 7), std::nullopt);
  EXPECT_EQ(readRecordFile(dir / "none", 8), std::nullopt);
  fs::create_directories(dir / "folder");
  EXPECT_EQ(readRecordFile(dir / "folder", 8), std::nullopt);
  fs::create_symlink(dir / "eight", dir / "link");
  // The target was read under the same bound above, so it is the link alone that is refused.
  EXPECT_EQ(readRecordFile(dir / "link", 8), std::nullopt);
  // Cleared so that the ELOOP below cannot be left over from an earlier call.
  errno = 0;
  EXPECT_EQ(openRecordFile(dir / "link"), -1);
  EXPECT_EQ(errno, ELOOP);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_EQ(openRecordFile(dir / "fifo"), -1);
  // The FIFO is refused with a different error from the link's, and without waiting for a writer
  // to open the other end.
  EXPECT_EQ(errno, EINVAL);
}
