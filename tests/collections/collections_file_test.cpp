/*
 * Checks how shoot collections are written to and read back from one JSON file, collections.json,
 * which holds a member for each saved folder. Most tests save the value made by sample(), or write
 * text derived from sampleText, and then compare the file's bytes or the loaded values. Other
 * tests damage the file or block its folder, and check that earlier data survives. The last test
 * forks a child that holds the folder's writer lock, and uses two pipes to fix the order in which
 * the child and a writer thread act.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "collections/note_fixtures.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/writer_lock.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/notes_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using Source = FootageCollection::Source;
using vessik::test::TempDir;

namespace {

// The paths are given with b.jpg before a.jpg, while sampleText lists a.jpg first, so comparing
// the saved file with that text also covers sorting.
ShootCollections sample(std::string folder) {
  ShootCollections value;
  value.folder = std::move(folder);
  value.made = test::at("2024-03-09T10:15:00Z");
  value.collections = {
      FootageCollection("trip-2024-03-09", "Lisbon, Mar 9", "LSB", Source::files,
                        {"day 1/b.jpg", "day 1/a.jpg"}),
      FootageCollection("other", "Other", "OTH", Source::user, {}),
  };
  return value;
}

// The exact saved form of sample(), indented as a member of the outer object. Tests match parts of
// it down to the spaces and line breaks, so a change to sample() or to the layout must be made
// here too.
constexpr const char* sampleText = R"({
    "collections" : [
      {
        "code" : "LSB",
        "id" : "trip-2024-03-09",
        "name" : "Lisbon, Mar 9",
        "paths" : [
          "day 1/a.jpg",
          "day 1/b.jpg"
        ],
        "source" : "files"
      },
      {
        "code" : "OTH",
        "id" : "other",
        "name" : "Other",
        "paths" : [],
        "source" : "user"
      }
    ],
    "folder" : "FOLDER",
    "made" : "2024-03-09T10:15:00Z"
  })";

// Gives one "key" : value pair with the folder as both the key and the "folder" field. The name
// goes in without JSON escaping, so it must not hold quotes or backslashes.
std::string sampleMember(const std::string& folder) {
  std::string text = sampleText;
  text.replace(text.find("FOLDER"), 6, folder);
  return "\"" + folder + "\" : " + text;
}

fs::path fileOf(const TempDir& root) { return root / "Vessik Notes" / "collections.json"; }

std::vector<std::string> asideFiles(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("collections.json.unreadable-", 0) == 0) out.push_back(name);
  }
  return out;
}

}  // namespace

TEST(CollectionsFile, SaveKeepsOtherFoldersSortedWithPlainSlashes) {
  TempDir root;
  ShootCollections::save(sample("trips/2024"), root.path());
  ShootCollections::save(sample(""), root.path());

  // The empty folder was saved second but comes first, as members are sorted by key, and the slash
  // in trips/2024 is written without a backslash.
  EXPECT_EQ(test::readFile(fileOf(root)),
            "{\n  " + sampleMember("") + ",\n  " + sampleMember("trips/2024") + "\n}");

  const auto loaded = ShootCollections::load(root.path());
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded.at(""), sample(""));
  EXPECT_EQ(loaded.at("trips/2024"), sample("trips/2024"));

  // A later save of one folder replaces only its own member.
  auto changed = sample("");
  changed.collections.pop_back();
  ShootCollections::save(changed, root.path());
  const auto again = ShootCollections::load(root.path());
  EXPECT_EQ(again.at(""), changed);
  EXPECT_EQ(again.at("trips/2024"), sample("trips/2024"));
}

TEST(CollectionsFile, LoadKeepsStoredPathOrder) {
  TempDir root;
  std::string text = "{\n  " + sampleMember("") + "\n}";
  // The line break and ten spaces are those of sampleText. Swapping the two paths gives an order
  // that save itself would not write, and load must hand it back unsorted.
  const std::string sorted = "\"day 1/a.jpg\",\n          \"day 1/b.jpg\"";
  text.replace(text.find(sorted), sorted.size(), "\"day 1/b.jpg\", \"day 1/a.jpg\"");
  test::writeFile(fileOf(root), text);
  const auto loaded = ShootCollections::load(root.path());
  ASSERT_EQ(loaded.count(""), 1u);
  EXPECT_EQ(loaded.at("").collections[0].paths,
            (std::vector<std::string>{"day 1/b.jpg", "day 1/a.jpg"}));
}

TEST(CollectionsFile, NotesFolderElsewhere) {
  TempDir root;
  TempDir notes;
  ShootCollections::save(sample(""), root.path(), notes.path());
  EXPECT_FALSE(fs::exists(root / "Vessik Notes"));
  EXPECT_EQ(ShootCollections::load(root.path(), notes.path()).size(), 1u);
  // Without the third argument, load looks under the root itself, where nothing was saved.
  EXPECT_TRUE(ShootCollections::load(root.path()).empty());
}

TEST(CollectionsFile, BadFilesLoadEmpty) {
  const std::string good = "{\n  " + sampleMember("") + "\n}";
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    // If the pattern is no longer in sampleText, find gives npos and replace throws
    // std::out_of_range, so an outdated case fails instead of quietly testing the good text.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
  };
  // From the third case on, one detail of a good file is spoilt. Load must answer with an empty
  // result and not throw.
  const std::vector<Case> cases = {
      {"not JSON", "{"},
      {"not an object", "[]"},
      {"fractional seconds", replaced("10:15:00Z", "10:15:00.5Z")},
      {"no source", replaced(",\n        \"source\" : \"files\"", "")},
      {"unknown source", replaced("\"source\" : \"files\"", "\"source\" : \"robot\"")},
      {"no made", replaced(",\n    \"made\" : \"2024-03-09T10:15:00Z\"", "")},
      {"paths not strings", replaced("\"day 1/a.jpg\"", "1")},
      {"not UTF-8", replaced("Lisbon", "Lisb\xff")},
  };
  for (const auto& c : cases) {
    TempDir root;
    test::writeFile(fileOf(root), c.text);
    EXPECT_TRUE(ShootCollections::load(root.path()).empty()) << c.name;
  }
  // A root with no notes folder at all counts as having no collections, the same as a damaged
  // file.
  TempDir empty;
  EXPECT_TRUE(ShootCollections::load(empty.path()).empty());
}

TEST(CollectionsFile, UnreadableFileIsSetAsideNotOverwritten) {
  TempDir root;
  const std::string damaged = "{ \"\" : { \"collections\" : [ ";
  test::writeFile(fileOf(root), damaged);
  std::vector<std::string> logged;
  // The sink refers to the local vector, so it has to be replaced before the test ends. Each line
  // arrives as a view and is copied into a string to outlast the call.
  setLogSink([&](std::string_view line) { logged.emplace_back(line); });
  ShootCollections::save(sample(""), root.path());
  setLogSink({});

  const auto aside = asideFiles(root / "Vessik Notes");
  ASSERT_EQ(aside.size(), 1u);
  // The damaged bytes are kept unchanged under the new name, while the save goes on and leaves a
  // file with one member.
  EXPECT_EQ(test::readFile(root / "Vessik Notes" / aside[0]), damaged);
  EXPECT_FALSE(logged.empty());
  EXPECT_EQ(ShootCollections::load(root.path()).size(), 1u);
}

TEST(CollectionsFile, SaveFailures) {
  TempDir base;
  try {
    ShootCollections::save(sample(""), base / "unplugged");
    FAIL() << "saved onto a missing drive";
  } catch (const LibraryNotes::NotesError& e) {
    EXPECT_EQ(e.kind(), LibraryNotes::NotesError::Case::driveGone);
    EXPECT_EQ(e.message(), "The drive isn't there any more.");
  }
  // A missing root must not be created by the save, or the notes would land in a plain folder
  // where the drive is normally mounted.
  EXPECT_FALSE(fs::exists(base / "unplugged"));

  // A file where the notes folder must go: the error reaches the caller, the file stays.
  TempDir root;
  test::writeFile(root / "Vessik Notes", "in the way");
  EXPECT_THROW(ShootCollections::save(sample(""), root.path()), fs::filesystem_error);
  EXPECT_EQ(test::readFile(root / "Vessik Notes"), "in the way");

  // The notes folder a link to a folder of the user's: refused by name, that folder untouched.
  TempDir linked;
  test::writeFile(linked / "mine/collections.json", "{}");
  fs::create_directory(linked / "T7");
  fs::create_directory_symlink(linked / "mine", linked / "T7/Vessik Notes");
  try {
    ShootCollections::save(sample(""), linked / "T7");
    // Unlike FAIL above, ADD_FAILURE does not return, so the checks on the linked folder still
    // run.
    ADD_FAILURE() << "saved through the link";
  } catch (const LibraryNotes::NotesError& e) {
    EXPECT_EQ(e.message(),
              "Vessik Notes on T7 is a link; Vessik writes only into real folders on a drive");
  }
  EXPECT_EQ(test::readFile(linked / "mine/collections.json"), "{}");
  EXPECT_EQ(fs::directory_iterator(linked / "mine")->path().filename(), "collections.json");

  // Text that cannot be stored leaves the earlier file whole.
  TempDir third;
  ShootCollections::save(sample(""), third.path());
  const std::string before = test::readFile(fileOf(third));
  auto bad = sample("");
  // The byte 0xff can't occur in UTF-8, so the text can't be stored as JSON, and the error must
  // come before the old file is replaced.
  bad.collections[0].name = "bad \xff";
  EXPECT_ANY_THROW(ShootCollections::save(bad, third.path()));
  EXPECT_EQ(test::readFile(fileOf(third)), before);
}

namespace {

/// Whether a thread of this process waits for a flock held elsewhere.
bool waitingOnAFlock() {
  // Linux marks a blocked request in this list with "->" and gives the waiting process's id. The
  // spaces around the id keep 12 from matching 123. If the list can't be opened, the answer is
  // false.
  std::ifstream locks("/proc/locks");
  const std::string pid = " " + std::to_string(::getpid()) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("-> FLOCK") != std::string::npos && line.find(pid) != std::string::npos)
      return true;
  return false;
}

}  // namespace

// Another job (a child process) holds the notes folder's writer lock and has read the
// collections file: each writer of the folder waits until it has written and let go, and the
// collections file then keeps what both wrote.
TEST(CollectionsFile, EveryWriterOfTheNotesFolderWaitsForTheJobHoldingIt) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> writers = {
      {"collections", [](const fs::path& root) { ShootCollections::save(sample("C"), root); }},
      {"catalog",
       [](const fs::path& root) { LibraryNotes::writeCatalog(root, {test::photoNote("a.jpg")}); }},
      {"notes folder",
       [](const fs::path& root) {
         LibraryNotes::writeNotesFolder(root, {test::photoNote("a.jpg")}, {}, "Drive", Date{0});
       }},
  };
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    TempDir root;
    // Folder A gives the child an existing file to read and extend.
    ShootCollections::save(sample("A"), root.path());
    const fs::path notes = root / "Vessik Notes";
    // The child writes to held once it has the lock and has read the file; the parent writes to go
    // when the child may finish.
    int held[2], go[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char byte = 0;
      {
        // The inner braces end the lock's life before _exit, which runs no destructors.
        const WriterLock lock(notes, LibraryNotes::writerLockName);
        const std::string before = *readWholeFile(fileOf(root));
        if (::write(held[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
        // Its own change of what it read: folder B added.
        std::string after = before.substr(0, before.rfind('}'));
        // Cuts the outer closing brace and the white space before it, so "{ A }" becomes "{ A",
        // ready for a comma, member B and a new closing brace.
        after = after.substr(0, after.find_last_not_of(" \n") + 1);
        // This rewrites the whole file from the copy read earlier, so a collections writer that
        // had not waited would lose folder C here.
        writeFileAtomically(fileOf(root), after + ",\n  " + sampleMember("B") + "\n}");
      }
      ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child holds the lock; starting the writer sooner could let it get in first.
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    std::atomic<bool> done = false;
    // Before C++20 a lambda can't capture a structured binding directly, hence the named
    // reference.
    std::thread writer([&, &write = write] {
      write(root.path());
      done = true;
    });
    while (!done && !waitingOnAFlock()) std::this_thread::yield();
    // Read before the child is released. Afterwards the writer could finish at any moment, and
    // done would no longer show whether it had waited.
    const bool waited = !done;
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    writer.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {held[0], held[1], go[0], go[1]}) ::close(fd);

    EXPECT_TRUE(waited);
    const auto members = ShootCollections::load(root.path());
    // A missing B would mean that the writer had overwritten the child's change.
    EXPECT_TRUE(members.count("A") && members.count("B"));
    if (std::string(name) == "collections") {
      EXPECT_TRUE(members.count("C"));
    }
    EXPECT_FALSE(fs::exists(notes / LibraryNotes::writerLockName)) << "no lock file is left";
  }
}
