// Partial files made and filled on a copy's own thread.

#include "engine/backup/run/partial_maker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<const std::vector<unsigned char>> bytesOf(const std::string& text) {
  return std::make_shared<const std::vector<unsigned char>>(text.begin(), text.end());
}

}  // namespace

TEST(PartialMaker, HandsBackEveryFileInOrderWithWhatBecameOfIt) {
  test::TempDir dir;
  test::writeFile(dir / "taken.vessik-partial", "another job's");
  test::writeFile(dir / "in-the-way", "a file");
  struct Case {
    fs::path file;
    std::string bytes;
    int openError;
  };
  const std::vector<Case> cases = {
      {dir / "a.vessik-partial", "first", 0},
      {dir / "new/folder/b.vessik-partial", "its folder made", 0},
      {dir / "taken.vessik-partial", "kept for the next name", EEXIST},
      {dir / "in-the-way/c.vessik-partial", "no folder can be made", ENOTDIR},
      {dir / "d.vessik-partial", std::string(300'000, 'd'), 0},
  };
  std::vector<std::uint64_t> tickets;
  {
    // A window smaller than the last file: it waits alone.
    PartialMaker maker(64 * 1024);
    for (const Case& c : cases) tickets.push_back(maker.add(c.file, bytesOf(c.bytes)));
    std::vector<PartialJob> jobs = maker.takeAll();
    ASSERT_EQ(jobs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].file.string());
      const PartialJob& job = jobs[i];
      EXPECT_EQ(job.ticket, tickets[i]);
      EXPECT_EQ(job.openError, cases[i].openError);
      if (cases[i].openError != 0) {
        EXPECT_EQ(job.handle, -1);
        ASSERT_TRUE(job.bytes);  // for another try
        EXPECT_EQ(std::string(job.bytes->begin(), job.bytes->end()), cases[i].bytes);
        continue;
      }
      EXPECT_EQ(job.writeError, 0);
      EXPECT_FALSE(job.bytes);
      EXPECT_GE(job.handle, 0);
      ::close(job.handle);
      EXPECT_EQ(test::readFile(cases[i].file), cases[i].bytes);
    }
    EXPECT_TRUE(maker.takeAll().empty());
  }
  EXPECT_EQ(test::readFile(dir / "taken.vessik-partial"), "another job's");
}

// The thread is woken for several files at a time: however the files fall against that and against
// the window (fewer than wake it, a window's worth and more with no takeAll between, a file larger
// than the window alone), every file is made, in order, and an add that finds the window full is
// freed by the files before it being made.
TEST(PartialMaker, EveryFileIsMadeWhateverTheHandOverFindsWaiting) {
  struct Case {
    const char* name;
    std::size_t window;
    std::vector<std::size_t> sizes;  // of the files handed over before takeAll
    int rounds;                      // of the same handed over and taken
  };
  const std::vector<Case> cases = {
      {"one file", 1024 * 1024, {10}, 1},
      {"fewer than wake the thread", 1024 * 1024, std::vector<std::size_t>(5, 100), 3},
      {"many more than wake it", 1024 * 1024, std::vector<std::size_t>(300, 200), 2},
      {"empty files only", 1024 * 1024, std::vector<std::size_t>(40, 0), 1},
      {"the window full many times over", 4096, std::vector<std::size_t>(100, 1000), 2},
      {"each file larger than the window", 100, std::vector<std::size_t>(20, 150), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    PartialMaker maker(c.window);
    for (int round = 0; round < c.rounds; ++round) {
      std::vector<fs::path> files;
      std::vector<std::string> bytes;
      std::vector<std::uint64_t> tickets;
      for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        files.push_back(dir / ("f" + std::to_string(round) + "-" + std::to_string(i)));
        bytes.push_back(std::string(c.sizes[i], static_cast<char>('a' + (i % 26))));
        tickets.push_back(maker.add(files.back(), bytesOf(bytes.back())));
      }
      std::vector<PartialJob> jobs = maker.takeAll();
      ASSERT_EQ(jobs.size(), files.size());
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i].ticket, tickets[i]);
        EXPECT_EQ(jobs[i].file, files[i]);
        EXPECT_EQ(jobs[i].openError, 0);
        EXPECT_EQ(jobs[i].writeError, 0);
        if (jobs[i].handle >= 0) ::close(jobs[i].handle);
        EXPECT_EQ(test::readFile(files[i]), bytes[i]);
      }
    }
  }
}

// The jobs handed back are reused for the files handed over after: each file's job tells only
// what became of that file, whatever the job told of the file before it (an error, a handle, bytes
// kept for another try, a longer or shorter path).
TEST(PartialMaker, AFileHandedOverAfterATakeTellsOnlyItsOwnOutcome) {
  test::TempDir dir;
  test::writeFile(dir / "taken", "another job's");
  test::writeFile(dir / "in-the-way", "a file");
  struct File {
    fs::path file;
    int openError;
  };
  const std::vector<std::vector<File>> rounds = {
      {{dir / "taken", EEXIST}, {dir / "a", 0}, {dir / "in-the-way/b", ENOTDIR}},
      {{dir / "c", 0}, {dir / "new/much/longer/path/than/the/one/before/it/d", 0}, {dir / "e", 0}},
      {{dir / "f", 0}, {dir / "taken", EEXIST}, {dir / "g", 0}, {dir / "h", 0}},
  };
  PartialMaker maker(1024 * 1024);
  for (std::size_t round = 0; round < rounds.size(); ++round) {
    SCOPED_TRACE(round);
    const std::vector<File>& files = rounds[round];
    for (const File& each : files) maker.add(each.file, bytesOf(each.file.filename().string()));
    std::vector<PartialJob>& jobs = maker.takeAll();
    ASSERT_EQ(jobs.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].file.string());
      const PartialJob& job = jobs[i];
      EXPECT_EQ(job.file, files[i].file.native());
      EXPECT_EQ(job.openError, files[i].openError);
      EXPECT_EQ(job.writeError, 0);
      if (files[i].openError != 0) {
        EXPECT_EQ(job.handle, -1);
        ASSERT_TRUE(job.bytes);
        EXPECT_EQ(std::string(job.bytes->begin(), job.bytes->end()),
                  files[i].file.filename().string());
        continue;
      }
      EXPECT_FALSE(job.bytes);
      ASSERT_GE(job.handle, 0);
      ::close(job.handle);
      EXPECT_EQ(test::readFile(files[i].file), files[i].file.filename().string());
    }
  }
  EXPECT_EQ(test::readFile(dir / "taken"), "another job's");
}

// Gone with files handed over and not taken: it ends without waiting for them, makes none after
// the one in hand, and leaves no handle open (those made are closed).
TEST(PartialMaker, EndsWithFilesHandedOverAndNotTaken) {
  test::TempDir dir;
  const auto openHandles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  const auto before = openHandles();
  {
    PartialMaker maker(1024 * 1024);
    for (int i = 0; i < 100; ++i) maker.add(dir / ("f" + std::to_string(i)), bytesOf("x"));
  }
  EXPECT_EQ(openHandles(), before);
}
