// Out of file handles in the middle of a mirror or a fill: this computer's limit is named, with the
// file by the path the user knows.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "mirror/carry_writers.hpp"
#include "unsanitized/unsanitized.hpp"

using namespace vessik;
using vessik::test::CarryWriter;
using vessik::test::carryWriters;
using vessik::test::ChildCarry;
using vessik::test::Problems;

// Out of handles in the middle of the carry: the job ends naming this computer's limit and the
// file by the path the user knows, not by the handle the job reaches the drive through.
TEST(CarryOpenFileLimit, RunningOutOfHandlesIsNamedWithTheUsersPath) {
  VESSIK_SKIP_UNDER_SANITIZERS();
  for (const CarryWriter& writer : carryWriters) {
    SCOPED_TRACE(writer.name);
    ChildCarry carry(writer, 4);
    // From the first file on, no handle beyond the first three can be opened.
    carry.hooks.afterChunk = [](const std::string&) {
      const rlimit none{3, 3};
      ::setrlimit(RLIMIT_NOFILE, &none);
    };
    auto problems = carry.inChild(
        [] { return true; },
        [&](Problems& p) {
          try {
            carry.run();
            p.check(false, "the job ended without an error");
          } catch (const std::exception& e) {
            const std::string said = e.what();
            p.check(said.starts_with("this computer has no file handle left for " +
                                     carry.to.dir.path().string() + "/2024/"),
                    "the job ended with: " + said);
          }
          for (const FileEvent& file : carry.events.files()) {
            p.check(file.check != CopyCheck::mismatch, file.sourcePath + " was blamed on a drive");
          }
        });
    ASSERT_TRUE(problems);
    EXPECT_EQ(*problems, "");
  }
}
