/*
 * Tests the commands that write, read and build the notes folder on a drive, and the look and
 * review commands that judge files. The first test hands over ready-made notes and reads them
 * back; the notes pass makes them from the files and reuses them on a second run. Results come as
 * JSON lines on standard output, while progress and waiting messages go to standard error. The
 * last test needs two processes, one holding the folder's lock and the tool waiting for it, and
 * reads the tool's pipes by hand to know when to signal it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/notes/catalog.hpp"
#include "support/program_path.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using test::shellQuote;

TEST(NotesTool, WritesTheFolderFromNotesAndReadsThemBack) {
  test::TempDir dir;
  FileNote a("DCIM/a.jpg", FileNote::Kind::photo, 5, Date{1714731300});
  // 100,000 seconds after the first note, which puts this one on 4 May 2024 UTC and the first on 3
  // May, so the two form 2 shoots.
  FileNote b("b.mp4", FileNote::Kind::clip, 7, Date{1714831300});
  b.seconds = 12.5;
  // The last line is no note; the count of 2 below shows that it is passed over and does not fail
  // the write.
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
  // These bytes are no image, so the look still prints a note but has no width to give.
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
  // Of the two files, only the one with 0 bytes is flagged.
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

namespace {

/// Whether process pid is blocked in a flock, as /proc/locks lists its waiters.
bool blockedInAFlock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  // The spaces around the number keep pid 42 from matching inside 1420. A table that cannot be
  // opened yields no lines and so false.
  const std::string shown = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);) {
    // In /proc/locks, "->" marks a request that waits behind the lock listed above it.
    if (line.find("->") != std::string::npos && line.find(shown) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Another program holds the notes folder's lock (the flock command, an older version): the tool
// says whom it waits for, and SIGTERM ends the wait as the job's stop.
TEST(NotesTool, AWaitForAnotherProgramsNotesLockIsNamedAndEndsAtSigterm) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system's lock table cannot be read";
  test::TempDir dir;
  const auto drive = dir / "drive";
  const auto folder = drive / "Vessik Notes";
  std::filesystem::create_directories(folder);
  test::HeldManifestLock holder(folder / ".vessik-notes.lock", test::HeldManifestLock::BareFlock{});
  ASSERT_NE(holder.pid(), 0);

  const test::StartedTool tool = test::startTool("notes " + shellQuote(drive.string()), true);
  const pid_t pid = tool.pid;
  // Until it says it waits, or is found blocked in the lock without a word.
  std::string said;
  bool blocked = false;
  while (said.find("waiting for") == std::string::npos && !blocked) {
    char buffer[512];
    const ssize_t n = ::read(tool.err, buffer, sizeof buffer);
    if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
    // Zero means that the tool's end is closed, so no more words can come; a negative count adds
    // nothing and the loop goes round again.
    if (n == 0) break;
    blocked = blockedInAFlock(pid);
    std::this_thread::yield();
  }
  ::kill(pid, SIGTERM);
  std::string printed;
  char buffer[512];
  // Reads to the end before waitpid, as a tool blocked on a full pipe would never exit.
  for (ssize_t n; (n = ::read(tool.out, buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
  ::close(tool.out);
  ::close(tool.err);
  int status = 0;
  ::waitpid(pid, &status, 0);

  EXPECT_NE(said.find("Vessik: waiting for process " + std::to_string(holder.pid()) + " ("),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("to finish writing " + (folder / "catalog.jsonl").string()),
            std::string::npos)
      << said;
  // The tool must have handled SIGTERM and exited by itself; death by the signal would fail here.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto lines = test::jsonLines(printed);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["streamError"]["code"], "stopped");
  EXPECT_FALSE(std::filesystem::exists(folder / "catalog.jsonl"));
  // The lock is given up only now, so the tool cannot have ended its wait by getting it.
  EXPECT_TRUE(holder.release());
}
