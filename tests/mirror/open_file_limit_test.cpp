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
using vessik::test::Drive;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::Problems;
using vessik::test::putFiles;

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
    Drive from{1, "T7"}, to{2, "T9"};
    test::TempDir journal;
    const std::vector<std::string> rels = putFiles(from, writer.fromManifest, 150);
    auto problems = test::inChildProcess(
        [] { return limitOpenFiles(64, 64); },
        [&] {
          Problems p;
          auto engine = test::makeEngine(std::make_shared<FakeVolumes>(), journal.path());
          Events events;
          const std::vector<FailedFile> failed = writer.run(*engine, from, to, events);
          p.check(failed.empty(), "files failed");
          p.check(events.retryAttempts().empty(), "a file was read back more than once");
          for (const std::string& rel : rels) p.check(fs::exists(to / rel), rel + " is there");
          return p.text;
        });
    if (!problems) GTEST_SKIP() << "the open-file limit cannot be lowered here";
    EXPECT_EQ(*problems, "");
  }
}
