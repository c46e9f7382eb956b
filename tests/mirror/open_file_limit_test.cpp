// The open-file limit in the mirror and the fill: each keeps its handles within the limit it starts
// under. Running out of handles anyway is held in tests/unsanitized/, which the sanitizers cannot
// run.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "mirror/carry_writers.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::CarryWriter;
using vessik::test::carryWriters;
using vessik::test::ChildCarry;
using vessik::test::Problems;

namespace {

bool limitOpenFiles(rlim_t soft, rlim_t hard) {
  const rlimit low{soft, hard};
  return ::setrlimit(RLIMIT_NOFILE, &low) == 0;
}

}  // namespace

// Under a limit it cannot raise, below the read-back's files ahead, every file is carried and read
// back once.
TEST(CarryOpenFileLimit, MirrorAndFillCompleteUnderALowHardLimit) {
  for (const CarryWriter& writer : carryWriters) {
    SCOPED_TRACE(writer.name);
    ChildCarry carry(writer, 150);
    const auto lowLimit = [] { return limitOpenFiles(64, 64); };
    auto problems = carry.inChild(lowLimit, [&](Problems& p) {
      p.check(carry.run().empty(), "files failed");
      p.check(carry.events.retryAttempts().empty(), "a file was read back more than once");
      for (const std::string& rel : carry.rels) {
        p.check(fs::exists(carry.to / rel), rel + " is there");
      }
    });
    if (!problems) GTEST_SKIP() << "the open-file limit cannot be lowered here";
    EXPECT_EQ(*problems, "");
  }
}
