// Out of file handles in the middle of a mirror or a fill: this computer's limit is named, with the
// file by the path the user knows.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "mirror/carry_writers.hpp"
#include "unsanitized/unsanitized.hpp"

using namespace vessik;
using vessik::test::CarryWriter;
using vessik::test::carryWriters;
using vessik::test::Drive;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::Problems;
using vessik::test::putFiles;

// Out of handles in the middle of the carry: the job ends naming this computer's limit and the
// file by the path the user knows, not by the handle the job reaches the drive through.
TEST(CarryOpenFileLimit, RunningOutOfHandlesIsNamedWithTheUsersPath) {
  VESSIK_SKIP_UNDER_SANITIZERS();
  for (const CarryWriter& writer : carryWriters) {
    SCOPED_TRACE(writer.name);
    Drive from{1, "T7"}, to{2, "T9"};
    test::TempDir journal;
    const std::vector<std::string> rels = putFiles(from, writer.fromManifest, 4);
    auto problems = test::inChildProcess(
        [] { return true; },
        [&] {
          Problems p;
          EngineHooks hooks;
          // From the first file on, no handle beyond the first three can be opened.
          hooks.afterChunk = [](const std::string&) {
            const rlimit none{3, 3};
            ::setrlimit(RLIMIT_NOFILE, &none);
          };
          auto engine = test::makeEngine(std::make_shared<FakeVolumes>(), journal.path(), hooks);
          Events events;
          try {
            writer.run(*engine, from, to, events);
            p.check(false, "the job ended without an error");
          } catch (const std::exception& e) {
            const std::string said = e.what();
            p.check(said.starts_with("this computer has no file handle left for " +
                                     to.dir.path().string() + "/2024/"),
                    "the job ended with: " + said);
          }
          for (const FileEvent& file : events.files()) {
            p.check(file.check != CopyCheck::mismatch, file.sourcePath + " was blamed on a drive");
          }
          return p.text;
        });
    ASSERT_TRUE(problems);
    EXPECT_EQ(*problems, "");
  }
}
