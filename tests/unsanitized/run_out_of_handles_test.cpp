// Out of file handles in the middle of a run: this computer's limit is named, never a card or a
// drive.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/run/run.hpp"
#include "unsanitized/unsanitized.hpp"

using namespace vessik;
using namespace vessik::test::run;

// Out of handles in the middle of a card: the run ends naming this computer's limit, with no file
// said to be unreadable on the card and no copy given up.
TEST(OpenFileLimit, RunningOutOfHandlesIsNotBlamedOnTheCardOrADrive) {
  VESSIK_SKIP_UNDER_SANITIZERS();
  RunFixture f;
  for (int i = 0; i < 4; ++i) f.add(fmt::format("DCIM/IMG_{:04}.JPG", i), 3000);
  auto problems = test::inChildProcess(
      [] { return true; },
      [&] {
        test::Problems p;
        f.hooks.afterChunk = [](const std::string& rel) {
          if (rel != "DCIM/IMG_0001.JPG") return;
          while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
          }
        };
        Outcome run = f.perform();
        p.check(!run.summary, "the run ended with a verdict");
        p.check(run.otherError.find("this computer has no file handle left") != std::string::npos,
                "the run ended with: " + run.otherError);
        for (const FileEvent& file : run.files()) {
          p.check(file.check != CopyCheck::driveLost && file.check != CopyCheck::mismatch,
                  file.sourcePath + " was blamed on copy " + std::to_string(file.copy));
        }
        return p.text;
      });
  ASSERT_TRUE(problems);
  EXPECT_EQ(*problems, "");
}
