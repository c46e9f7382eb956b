#pragma once
// The two jobs that carry from one drive to another (mirror and fill), for tests that hold both to
// one behaviour, the files they carry, and a carry run in a child process.

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace vessik::test {

/// One writer that carries from one drive to the other: mirror (the from drive's files) or fill
/// (the from drive's manifest).
struct CarryWriter {
  const char* name;
  bool fromManifest;
  std::function<std::vector<FailedFile>(VessikEngine&, const Drive& from, const Drive& to, Events&)>
      run;
};

inline const CarryWriter carryWriters[] = {
    {"mirror", false,
     [](VessikEngine& engine, const Drive& from, const Drive& to, Events& events) {
       RunControl control;
       MirrorPlan plan =
           engine.mirrorPlan(from.destination, to.destination, false, control, [](const auto&) {});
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
inline std::vector<std::string> putFiles(const Drive& from, bool record, int count) {
  std::vector<std::string> rels;
  std::vector<ManifestEntry> entries;
  for (int i = 0; i < count; ++i) {
    rels.push_back(fmt::format("2024/2024-{:02}/IMG_{:04}.JPG", 1 + i % 6, i));
    entries.push_back(recorded(from.dir.path(), rels.back(),
                               fmt::format("{:06}", i) + std::string(2000 + i, 'x')));
  }
  if (record) Manifest::appendEntries(entries, from.dir.path());
  return rels;
}

/// One writer's carry of count files (putFiles) from a drive to another, with a journal folder of
/// its own, for a test that runs it in a child process (inChild): there the process may be given
/// limits the test's own must not have.
struct ChildCarry {
  ChildCarry(const CarryWriter& writer, int count)
      : writer(writer), rels(putFiles(from, writer.fromManifest, count)) {}

  /// Runs the writer with an engine given hooks, in the child; the files that failed.
  std::vector<FailedFile> run() {
    auto engine = makeEngine(std::make_shared<FakeVolumes>(), journal.path(), hooks);
    return writer.run(*engine, from, to, events);
  }
  /// What check found wrong in a child process, once prepare has succeeded there ("" when
  /// nothing); nullopt when prepare failed or the child did not exit (inChildProcess).
  std::optional<std::string> inChild(const std::function<bool()>& prepare,
                                     const std::function<void(Problems&)>& check) {
    return inChildProcess(prepare, [&] {
      Problems problems;
      check(problems);
      return problems.text;
    });
  }

  const CarryWriter& writer;
  Drive from{1, "T7"};
  Drive to{2, "T9"};
  TempDir journal;
  std::vector<std::string> rels;
  EngineHooks hooks;
  Events events;
};

}  // namespace vessik::test
