// vessik-engine mirror-plan A B [--thorough]: compares two drives (or folders standing in for
// them) and prints the plan as JSON. Writes nothing but each drive's hidden index.

#include "engine/mirror/mirror_plan.hpp"

#include <cstdio>
#include <memory>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/core/json.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/vessik_engine.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/options.hpp"

namespace fs = std::filesystem;

namespace vessik::tool {

namespace {

int runMirrorPlan(const Args& args) {
  auto options = Options::parse(args, {}, {"thorough"});
  if (!options || options->positional().size() != 2) return usageError("mirror-plan");
  // The comparison keeps no journal; the engine only needs a folder name for it.
  VessikEngine engine(std::make_shared<DiskInspector>(), std::make_shared<NoEmbeddedDates>(),
                      fs::temp_directory_path() / "vessik-engine-journal");
  RunControl control;
  try {
    MirrorPlan plan = engine.mirrorPlan(driveArgument(1, options->positional()[0]),
                                        driveArgument(2, options->positional()[1]),
                                        options->flag("thorough"), control, {});
    std::string text = json::writePretty(toJson(plan));
    std::printf("%s\n", text.c_str());
  } catch (const EngineError& error) {
    std::fprintf(stderr, "vessik-engine mirror-plan: %s: %s\n", error.code().c_str(),
                 error.message().c_str());
    return 1;
  }
  return 0;
}

const bool registeredMirrorPlan = registerCommand("mirror-plan", "A B [--thorough]", runMirrorPlan);

}  // namespace

}  // namespace vessik::tool
