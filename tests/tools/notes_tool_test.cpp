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

TEST(NotesTool, LookAndReviewPrintJsonLines) {
  test::TempDir dir;
  test::writeFile(dir / "empty.jpg", "");
  test::writeFile(dir / "noise.jpg", std::string(2000, 'x'));
  auto look = test::runTool("look " + shellQuote((dir / "noise.jpg").string()));
  ASSERT_EQ(look.status, 0) << look.err;
  auto note = test::jsonLines(look.out);
  ASSERT_EQ(note.size(), 1u);
  EXPECT_EQ(note[0]["name"], "noise.jpg");
  EXPECT_EQ(note[0]["looked"], 3);
  EXPECT_FALSE(note[0].contains("width"));
  EXPECT_NE(test::runTool("look " + shellQuote((dir / "a.txt").string())).status, 0);

  auto review = test::runTool("review " + shellQuote(dir.path().string()));
  ASSERT_EQ(review.status, 0) << review.err;
  auto flags = test::jsonLines(review.out);
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0]["reason"], "empty");
  EXPECT_EQ(flags[0]["detail"], "0 bytes");
}

TEST(NotesTool, NotesPassWritesTheFolderAndReusesOnTheSecondPass) {
  test::TempDir dir;
  test::writeFile(dir / "DCIM/a.jpg", std::string(100, 'x'));
  test::writeFile(dir / "DCIM/b.mp4", std::string(100, 'y'));
  auto first = test::runTool("notes " + shellQuote(dir.path().string()));
  ASSERT_EQ(first.status, 0) << first.err;
  auto out = test::jsonLines(first.out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["looked"], 2);
  EXPECT_NE(first.err.find("2/2 "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "Vessik Notes/CONTEXT.md"));
  auto second = test::runTool("notes " + shellQuote(dir.path().string()));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(test::jsonLines(second.out)[0]["reused"], 2);

  auto gone = test::runTool("notes " + shellQuote((dir / "gone").string()));
  EXPECT_EQ(gone.status, 1);
  auto error = test::jsonLines(gone.out);
  ASSERT_EQ(error.size(), 1u);
  EXPECT_EQ(error[0]["streamError"]["code"], "driveGone");
}
