// The open-file limit in the mirror and the fill: each keeps its handles within the limit it starts
// under, and a computer that runs out of handles anyway is named as such, with the user's path.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::Events;
using vessik::test::FakeVolumes;
using vessik::test::Problems;

namespace {

bool limitOpenFiles(rlim_t soft, rlim_t hard) {
  const rlimit low{soft, hard};
  return ::setrlimit(RLIMIT_NOFILE, &low) == 0;
}

/// One writer that carries from one drive to the other: mirror (the from drive's files) or fill
/// (the from drive's manifest).
struct CarryWriter {
  const char* name;
  bool fromManifest;
  std::function<std::vector<FailedFile>(VessikEngine&, const Drive& from, const Drive& to, Events&)>
      run;
};

const CarryWriter carryWriters[] = {
    {"mirror", false,
     [](VessikEngine& engine, const Drive& from, const Drive& to, Events& events) {
       RunControl control;
       MirrorPlan plan =
           engine.mirrorPlan(from.destination, to.destination, false, control, [](auto&) {});
       return engine.mirror(plan, "mirror-job", 4096, control, events.emit()).failed;
     }},
    {"fill", true,
     [](VessikEngine& engine, const Drive& from, const Drive& to, Events& events) {
       RunControl control;
       return engine
           .fill(from.destination, to.destination, CameraProfile(), "fill-job", 4096, control,
                 events.emit())
           .failed;
     }},
};

/// Files in folders by month, as a drive holds them; recorded in from's manifest for the fill.
std::vector<std::string> putFiles(const Drive& from, bool record, int count) {
  std::vector<std::string> rels;
  std::vector<ManifestEntry> entries;
  for (int i = 0; i < count; ++i) {
    rels.push_back(fmt::format("2024/2024-{:02}/IMG_{:04}.JPG", 1 + i % 6, i));
    entries.push_back(test::recorded(from.dir.path(), rels.back(),
                                     fmt::format("{:06}", i) + std::string(2000 + i, 'x')));
  }
  if (record) Manifest::appendEntries(entries, from.dir.path());
  return rels;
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

// Out of handles in the middle of the carry: the job ends naming this computer's limit and the
// file by the path the user knows, not by the handle the job reaches the drive through.
TEST(CarryOpenFileLimit, RunningOutOfHandlesIsNamedWithTheUsersPath) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs file handles the sanitizers' own checks take";
#endif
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
          hooks.afterChunk = [](const std::string&) { limitOpenFiles(3, 3); };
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
