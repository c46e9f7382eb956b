#include <gtest/gtest.h>

#include <filesystem>

#include "engine/notes/catalog.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using test::shellQuote;

TEST(NotesTool, WritesTheFolderFromNotesAndReadsThemBack) {
  test::TempDir dir;
  FileNote a("DCIM/a.jpg", FileNote::Kind::photo, 5, Date{1714731300});
  FileNote b("b.mp4", FileNote::Kind::clip, 7, Date{1714831300});
  b.seconds = 12.5;
  test::writeFile(dir / "notes.jsonl", LibraryNotes::catalogText({b, a}) + "garbage\n");
  const auto drive = dir / "drive";
  std::filesystem::create_directory(drive);
  auto written = test::runTool("notes-write " + shellQuote(drive.string()) + " " +
                               shellQuote((dir / "notes.jsonl").string()) + " --drive Card");
  ASSERT_EQ(written.status, 0) << written.err;
  auto out = test::jsonLines(written.out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["notes"], 2);
  EXPECT_EQ(out[0]["shoots"], 2);
  EXPECT_TRUE(std::filesystem::exists(drive / "Vessik Notes/shoots/2024-05-03.md"));
  EXPECT_TRUE(
      test::readFile(drive / "Vessik Notes/CONTEXT.md").starts_with("# Library notes: Card\n"));

  auto read = test::runTool("notes-read " + shellQuote(drive.string()));
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, LibraryNotes::catalogText({a, b}));

  auto gone = test::runTool("notes-write " + shellQuote((dir / "gone").string()) + " " +
                            shellQuote((dir / "notes.jsonl").string()));
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("The drive isn't there any more."), std::string::npos);
}
