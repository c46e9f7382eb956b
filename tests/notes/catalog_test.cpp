/*
 * Checks the catalog of notes as text and as a file: notes go through catalogText or writeCatalog
 * to one JSON object a line, and come back through notesFromCatalogText or readCatalog. Most tests
 * start from the one filled-in note of fullNote and change a single thing in it. Reading is
 * lenient, dropping a damaged line and keeping its neighbours, while writing is strict: it fails
 * as a whole and leaves the earlier catalog as it was. The tests with a missing root, an obstacle
 * or a separate folder fix where a write may create anything.
 */
#include "engine/notes/catalog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/notes/library_notes.hpp"
#include "support/test_support.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A photo's note with the optional photo fields set. The scores and faceArea are binary fractions
// (0.5, 0.25, 0.125), so they print briefly and compare equal after a round trip. The seconds and
// audio of a clip stay unset.
FileNote fullNote() {
  FileNote note("2024/05/IMG_0001.JPG", FileNote::Kind::photo, 5123456, Date{1714731300});
  note.taken = Date{1714730100};
  note.camera = "Camera A";
  note.width = 6000;
  note.height = 4000;
  note.place = "Lisbon";
  note.labels = {{"beach", 0.5}, {"people", 0.25}};
  note.text = {"EXIT", "Rua ####"};
  note.faces = 2;
  note.faceArea = 0.125;
  note.faceFrames = 1;
  note.flags = {"out of focus"};
  note.looked = LibraryNotes::lookVersion;
  return note;
}

// A starting note has empty lists and unset optionals, and date() falls back on modified until
// taken is set: first 5, then 3.
TEST(FileNote, StartingNoteTakesItsNameFromThePath) {
  FileNote note("a/b/c.mov", FileNote::Kind::clip, 9, Date{5});
  EXPECT_EQ(note.name, "c.mov");
  EXPECT_EQ(FileNote("top.jpg", FileNote::Kind::photo, 1, Date{}).name, "top.jpg");
  EXPECT_TRUE(note.labels.empty() && note.text.empty() && note.flags.empty());
  EXPECT_EQ(note.faces, 0);
  EXPECT_FALSE(note.looked || note.taken || note.seconds || note.faceArea);
  EXPECT_EQ(note.date(), Date{5});
  note.taken = Date{3};
  EXPECT_EQ(note.date(), Date{3});
}

// The photo is handed over first but the clip's line comes first, as C0001.MP4 sorts before
// IMG_0001.JPG. Optionals that are not set leave no key, whereas audio set to false is written.
// The looked value in the expected text is lookVersion, so raising that version means changing
// this text too.
TEST(Catalog, LinesAreCompactSortedWithPlainSlashesAndWholeSecondDates) {
  FileNote photo = fullNote();
  photo.modified = Date{1714731300.75};  // the fraction is not kept
  FileNote clip("2024/05/C0001.MP4", FileNote::Kind::clip, 100, Date{0});
  clip.seconds = 42.5;
  clip.audio = false;
  EXPECT_EQ(LibraryNotes::catalogText({photo, clip}),
            "{\"audio\":false,\"faces\":0,\"flags\":[],\"kind\":\"clip\",\"labels\":[],"
            "\"modified\":\"1970-01-01T00:00:00Z\",\"name\":\"C0001.MP4\","
            "\"path\":\"2024/05/C0001.MP4\",\"seconds\":42.5,\"size\":100,\"text\":[]}\n"
            "{\"camera\":\"Camera A\",\"faceArea\":0.125,\"faceFrames\":1.0,\"faces\":2,"
            "\"flags\":[\"out of focus\"],\"height\":4000,\"kind\":\"photo\","
            "\"labels\":[{\"name\":\"beach\",\"score\":0.5},{\"name\":\"people\",\"score\":0.25}],"
            "\"looked\":3,\"modified\":\"2024-05-03T10:15:00Z\",\"name\":\"IMG_0001.JPG\","
            "\"path\":\"2024/05/IMG_0001.JPG\",\"place\":\"Lisbon\",\"size\":5123456,"
            "\"taken\":\"2024-05-03T09:55:00Z\",\"text\":[\"EXIT\",\"Rua ####\"],"
            "\"width\":6000}\n");
}

// Only the date of the third note is compared, because 2000.9 comes back as 2000 and the whole
// note would not be equal.
TEST(Catalog, WriteThenReadGivesTheNotesBackSortedByPath) {
  TempDir root;
  FileNote b("b/x.jpg", FileNote::Kind::photo, 1, Date{1000});
  FileNote a = fullNote();
  a.path = "a/y.jpg";
  a.name = "y.jpg";
  FileNote fraction("c.jpg", FileNote::Kind::photo, 1, Date{2000.9});
  LibraryNotes::writeCatalog(root.path(), {b, a, fraction});
  auto back = LibraryNotes::readCatalog(root.path());
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], a);
  EXPECT_EQ(back[1], b);
  EXPECT_EQ(back[2].modified, Date{2000});
  EXPECT_TRUE(fs::exists(root / "Vessik Notes/catalog.jsonl"));
}

// An empty catalog still makes a file, holding a lone line feed. A root without any catalog reads
// the same way, as no notes and no error.
TEST(Catalog, EmptyListWritesOneLineFeedAndReadsBackEmpty) {
  TempDir root;
  LibraryNotes::writeCatalog(root.path(), {});
  EXPECT_EQ(test::readFile(root / "Vessik Notes/catalog.jsonl"), "\n");
  EXPECT_TRUE(LibraryNotes::readCatalog(root.path()).empty());
  TempDir none;
  EXPECT_TRUE(LibraryNotes::readCatalog(none.path()).empty());
}

TEST(Catalog, DamagedAndEscapingLinesAreSkipped) {
  const std::string good = LibraryNotes::catalogText({fullNote()});
  // Drops the final line feed, so that lines can be cut, edited and joined below.
  const std::string goodLine = good.substr(0, good.size() - 1);
  // Edits the text itself, so the path goes in exactly as given. The key must match the path in
  // fullNote, or find returns npos and replace throws.
  auto withPath = [&](const std::string& path) {
    std::string line = goodLine;
    const std::string key = "\"path\":\"2024/05/IMG_0001.JPG\"";
    line.replace(line.find(key), key.size(), "\"path\":\"" + path + "\"");
    return line;
  };
  auto without = [&](const std::string& field) {
    json::Value v = json::parse(goodLine);
    v.erase(field);
    return json::writeLine(v);
  };
  auto with = [&](const std::string& field, json::Value value) {
    json::Value v = json::parse(goodLine);
    v[field] = std::move(value);
    return json::writeLine(v);
  };
  // Each entry spoils one thing: the JSON itself, a required key, a value's type, the form of a
  // date, a label without its score, or the path. Paths are refused when absolute, empty, climbing
  // with .. or not in plain form (a//b.jpg, ./a.jpg). The last entry is valid JSON but not an
  // object.
  const std::vector<std::string> bad = {
      "garbage",
      goodLine.substr(0, goodLine.size() / 2),
      without("faces"),
      without("labels"),
      without("modified"),
      with("kind", "video"),
      with("size", "12"),
      with("faces", 1.5),
      with("modified", 1714731300),
      with("modified", "2024-05-03 10:15:00"),
      with("taken", "soon"),
      with("labels", json::parse("[{\"name\":\"x\"}]")),
      withPath("/etc/passwd"),
      withPath("../outside.jpg"),
      withPath("a/../../b.jpg"),
      withPath("a//b.jpg"),
      withPath("./a.jpg"),
      withPath(""),
      "[]",
  };
  for (const auto& line : bad) {
    SCOPED_TRACE(line);
    // The bad line stands between two good ones, followed by an empty line. A count of 2 shows
    // that reading goes on after the damage, and that two lines with the same path are both
    // returned.
    auto notes = LibraryNotes::notesFromCatalogText(goodLine + "\n" + line + "\n\n" + goodLine);
    EXPECT_EQ(notes.size(), 2u);
  }
  // Optional keys may be null or missing; unknown keys are ignored.
  auto notes = LibraryNotes::notesFromCatalogText(with("camera", nullptr) + "\n" +
                                                  with("extra", 1) + "\n" + without("taken"));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_FALSE(notes[0].camera);
  EXPECT_EQ(notes[1], fullNote());
  EXPECT_FALSE(notes[2].taken);
}

// Bytes that are not UTF-8 cost the whole file, even the good line before them, unlike a damaged
// line, which is skipped alone.
TEST(Catalog, InvalidUtf8CatalogReadsAsEmpty) {
  TempDir root;
  test::writeFile(root / "Vessik Notes/catalog.jsonl",
                  LibraryNotes::catalogText({fullNote()}) + "\xff\xfe\n");
  EXPECT_TRUE(LibraryNotes::readCatalog(root.path()).empty());
}

// Six copies of a good note, each with one number that cannot be written. The date 1e300 is
// finite, but far beyond what a year of four digits can hold.
TEST(Catalog, NonFiniteNumbersFailTheWriteAndKeepTheOldCatalog) {
  TempDir root;
  LibraryNotes::writeCatalog(root.path(), {fullNote()});
  const std::string before = test::readFile(root / "Vessik Notes/catalog.jsonl");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<FileNote> bad(6, fullNote());
  bad[0].seconds = nan;
  bad[1].faceArea = inf;
  bad[2].faceFrames = -inf;
  bad[3].labels[0].score = nan;
  bad[4].modified = Date{nan};
  bad[5].taken = Date{1e300};
  for (const auto& note : bad) {
    // The good note ahead of the bad one must not reach the disk either: the old file stays byte
    // for byte the same.
    EXPECT_THROW(LibraryNotes::writeCatalog(root.path(), {fullNote(), note}), json::JsonError);
    EXPECT_EQ(test::readFile(root / "Vessik Notes/catalog.jsonl"), before);
  }
}

// The root is checked even when the notes would go to a separate folder, and neither folder is
// created. Creating a missing root would put the notes on whatever disk holds the mount point.
TEST(Catalog, MissingRootIsDriveGoneAndWritesNothing) {
  TempDir parent;
  const fs::path root = parent / "unmounted";
  const fs::path separate = parent / "separate";
  try {
    LibraryNotes::writeCatalog(root, {fullNote()}, separate);
    FAIL() << "no error";
  } catch (const LibraryNotes::NotesError& error) {
    EXPECT_EQ(error.kind(), LibraryNotes::NotesError::Case::driveGone);
    EXPECT_EQ(error.message(), "The drive isn't there any more.");
  }
  EXPECT_FALSE(fs::exists(root));
  EXPECT_FALSE(fs::exists(separate));
}

// The root exists here, so this is no driveGone: the file system's own error comes through, and
// the file in the way keeps its contents.
TEST(Catalog, ObstacleWhereTheFolderMustGoPassesTheErrorOn) {
  TempDir root;
  test::writeFile(root / "Vessik Notes", "a file");
  EXPECT_THROW(LibraryNotes::writeCatalog(root.path(), {fullNote()}), fs::filesystem_error);
  EXPECT_EQ(test::readFile(root / "Vessik Notes"), "a file");
}

// The folder and its parent do not exist beforehand, so the write has to create both. A later read
// finds these notes only when given the same folder.
TEST(Catalog, SeparateNotesFolderLeavesTheRootAlone) {
  TempDir root;
  TempDir other;
  const fs::path folder = other / "deep/notes";
  LibraryNotes::writeCatalog(root.path(), {fullNote()}, folder);
  EXPECT_FALSE(fs::exists(root / "Vessik Notes"));
  EXPECT_TRUE(fs::exists(folder / "catalog.jsonl"));
  EXPECT_EQ(LibraryNotes::readCatalog(root.path(), folder).size(), 1u);
  EXPECT_TRUE(LibraryNotes::readCatalog(root.path()).empty());
}

// A summary without its by key throws instead of being skipped as a catalog line would be.
TEST(Summary, JsonRoundTripAndStrictFields) {
  LibraryNotes::Summary summary{"abc", "A day at the beach.", "rules"};
  EXPECT_EQ(json::writeLine(toJson(summary)),
            "{\"by\":\"rules\",\"hash\":\"abc\",\"text\":\"A day at the beach.\"}");
  EXPECT_EQ(LibraryNotes::summaryFromJson(toJson(summary)), summary);
  EXPECT_THROW(LibraryNotes::summaryFromJson(json::parse("{\"hash\":\"a\",\"text\":\"b\"}")),
               json::DecodeError);
}

}  // namespace
}  // namespace vessik
