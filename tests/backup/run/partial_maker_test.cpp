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
