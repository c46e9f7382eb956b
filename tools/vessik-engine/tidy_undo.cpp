// vessik-engine tidy-undo DIR: takes back the newest in-place tidy of the folder and prints its
// summary as one JSON line. An error (nothing to undo, ...) ends with a streamError line and exit
// status 1.

#include <filesystem>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/tidy/apply.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/tidy_options.hpp"

namespace vessik::tool {

namespace {

int runTidyUndo(const Args& args) {
  auto options = Options::parse(args, {});
  if (!options || options->positional().size() != 1) return usageError("tidy-undo");
  try {
    auto folder = std::filesystem::absolute(options->positional()[0]).lexically_normal();
    RunControl control;
    const DiskInspector volumes;
    MountRoots mounts = MountRoots::system();
    Tidy::TidyContext context{control, volumes, mounts, std::nullopt, {}};
    printResult(json::encode(Tidy::undo(folder, context)));
  } catch (const std::exception& error) {
    printTidyError(error);
    return 1;
  }
  return 0;
}

const bool registeredTidyUndo = registerCommand("tidy-undo", "DIR", runTidyUndo);

}  // namespace

}  // namespace vessik::tool
