/*
 * Checks that records which name files by path keep up when those files move. Tidy::rewritePaths
 * works on the disk: it takes a map from old to new paths and changes the manifest and the
 * collections under a root, so the tests save records, rewrite them and load them again.
 * Tidy::followMoves works on a list of manifest entries in memory and compares it with the move
 * log and the files that are really there. Both must leave alone what they can't match.
 */
#include "engine/tidy/stored_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/backup/store/manifest.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Wraps the paths in a single collection. The folder becomes the key under which
// ShootCollections::load hands the value back, so two values with different folders can live under
// one root.
ShootCollections sorted(std::string folder, std::vector<std::string> paths) {
  ShootCollections value;
  value.folder = std::move(folder);
  value.collections = {FootageCollection("beach", "Beach", "BEA", FootageCollection::Source::user,
                                         std::move(paths))};
  value.made = test::may3();
  return value;
}

TEST(StoredPaths, TheManifestAndCollectionsFollowMovedFiles) {
  TempDir dir;
  const fs::path& root = dir.path();
  ManifestEntry entry;
  // A SHA-256 digest has 64 hex digits. No x.jpg is ever written in this test: rewriting goes by
  // the map alone and doesn't look for the file.
  entry.sha256 = std::string(64, 'a');
  entry.path = "x.jpg";
  entry.size = 1;
  Manifest::appendEntries({entry}, root);
  ShootCollections::save(sorted("", {"x.jpg", "m.jpg"}), root);
  ShootCollections::save(sorted("other", {"o.jpg"}), root);

  Tidy::rewritePaths(root, {{"x.jpg", "A/x.jpg"}}, std::nullopt);
  EXPECT_EQ(Manifest::load(root).entries.at(0).path, "A/x.jpg");
  auto all = ShootCollections::load(root);
  EXPECT_EQ(all.at("").collections.at(0).paths, (std::vector<std::string>{"A/x.jpg", "m.jpg"}));
  // o.jpg isn't in the map, so its collection must come through unchanged.
  EXPECT_EQ(all.at("other").collections.at(0).paths, (std::vector<std::string>{"o.jpg"}));

  Tidy::rewritePaths(root, {{"A/x.jpg", "x.jpg"}}, std::nullopt);
  EXPECT_EQ(Manifest::load(root).entries.at(0).path, "x.jpg");
  // The reversed map brings the old path back, but not the old order: the list was saved as x.jpg,
  // m.jpg and is now sorted.
  EXPECT_EQ(ShootCollections::load(root).at("").collections.at(0).paths,
            (std::vector<std::string>{"m.jpg", "x.jpg"}));
}

TEST(StoredPaths, NothingIsWrittenWithoutRecordsOrMovesAndBadManifestsStay) {
  TempDir dir;
  // There are moves here but no records, and the call must not create a manifest or collections
  // just to hold them.
  Tidy::rewritePaths(dir.path(), {{"a", "b"}}, std::nullopt);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  test::writeFile(Manifest::fileURL(dir.path()), "damaged");
  Tidy::rewritePaths(dir.path(), {{"a", "b"}}, dir / "Notes elsewhere");
  // Text that can't be read as a manifest stays byte for byte as it was, and the call doesn't
  // throw.
  EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())), "damaged");
  ManifestEntry entry;
  entry.sha256 = std::string(64, 'a');
  entry.path = "a";
  fs::remove(Manifest::fileURL(dir.path()));
  Manifest::appendEntries({entry}, dir.path());
  auto before = fs::last_write_time(Manifest::fileURL(dir.path()));
  std::string text = test::readFile(Manifest::fileURL(dir.path()));
  Tidy::rewritePaths(dir.path(), {}, std::nullopt);
  // Equal text alone would also pass if the same bytes were written again, so the modification
  // time is compared too.
  EXPECT_EQ(fs::last_write_time(Manifest::fileURL(dir.path())), before);
  EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())), text);
}

// followMoves puts each record out of line with the move log where its file is now, and leaves
// every other record alone.
TEST(StoredPaths, RecordsFollowEveryMoveOfTheLogToTheirFiles) {
  // The one character is repeated to fill a whole digest, so records with different letters stand
  // for different contents.
  struct Record {
    std::string path;
    char sha;
    std::int64_t size;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<std::string, std::string>>> runs;  // moves, run by run
    std::map<std::string, std::int64_t> files;                           // path -> size on disk
    std::vector<Record> before;
    std::vector<Record> after;
  };
  // In the first case the record of a goes from A to B to C, where a file of its size 1 lies, and
  // must not be mixed up with d, which reached A later and has size 2. A log can also be ahead of
  // the disk: after a half-finished undo the file is back at A, so the record at B returns there.
  // If the place is already recorded, an equal digest merges the two records and a different one
  // leaves both as they are.
  const Case cases[] = {
      {"moved twice, then a file moved onto its first place",
       {{{"A", "B"}}, {{"B", "C"}}, {{"D", "A"}}},
       {{"C", 1}, {"A", 2}},
       {{"D", 'd', 2}, {"A", 'a', 1}},
       {{"A", 'd', 2}, {"C", 'a', 1}}},
      {"moved back by an undo cut short",
       {{{"A", "B"}}},
       {{"A", 1}},
       {{"B", 'a', 1}},
       {{"A", 'a', 1}}},
      {"a repeat of a record at the file's place",
       {{{"A", "B"}}},
       {{"B", 1}},
       {{"A", 'a', 1}, {"B", 'a', 1}},
       {{"B", 'a', 1}}},
      {"another file recorded at the only place",
       {{{"A", "B"}}},
       {{"B", 1}},
       {{"A", 'a', 1}, {"B", 'b', 1}},
       {{"A", 'a', 1}, {"B", 'b', 1}}},
      {"a file of another size at the place",
       {{{"A", "B"}}},
       {{"B", 5}},
       {{"A", 'a', 1}},
       {{"A", 'a', 1}}},
      {"records the log never moved",
       {{{"A", "B"}}},
       {{"B", 1}},
       {{"X", 'x', 1}, {"A", 'a', 1}},
       {{"X", 'x', 1}, {"B", 'a', 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [path, size] : c.files) {
      // The contents don't match the digests in the records, so a file on disk can be recognised
      // only by its path and size.
      test::writeFile(dir / path, std::string(static_cast<std::size_t>(size), 'x'));
    }
    MoveLog log;
    for (const auto& moves : c.runs) {
      MoveRun run;
      for (const auto& [from, to] : moves) {
        TidyMove move;
        move.from = from;
        move.to = to;
        run.moves.push_back(move);
      }
      log.runs.push_back(run);
    }
    const auto entriesOf = [](const std::vector<Record>& records) {
      std::vector<ManifestEntry> out;
      for (const Record& record : records) {
        ManifestEntry entry;
        entry.path = record.path;
        entry.sha256 = std::string(64, record.sha);
        entry.size = record.size;
        out.push_back(entry);
      }
      return out;
    };
    std::vector<ManifestEntry> entries = entriesOf(c.before);
    const bool changed = Tidy::followMoves(entries, log, dir.path());
    EXPECT_EQ(entries, entriesOf(c.after));
    // The return value must be true exactly when the list differs from before; a caller can use it
    // to decide whether there is anything to save.
    EXPECT_EQ(changed, entries != entriesOf(c.before));
  }
}

}  // namespace
}  // namespace vessik
