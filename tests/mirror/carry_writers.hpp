#pragma once
// The two jobs that carry from one drive to another (mirror and fill), for tests that hold both to
// one behaviour, and the files they carry.

#include <fmt/format.h>

#include <functional>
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

}  // namespace vessik::test
