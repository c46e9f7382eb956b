// vessik-engine tidy-plan DIR --by date|camera|place [--target DIR] [--undated folder|fileDate]:
// scans the folder with the capture dates, places and camera makes the app reads and prints the
// plan of a copy into the target (the default target when none is given) as one JSON line. An
// error ends with a streamError line and exit status 1.

#include <filesystem>
#include <optional>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/tidy/planning.hpp"
#include "engine/tidy/tidy_scan.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/tidy_options.hpp"

namespace vessik::tool {

namespace {

int runTidyPlan(const Args& args) {
  auto options = Options::parse(args, {"by", "target", "undated"});
  if (!options || options->positional().size() != 1 || !options->value("by")) {
    return usageError("tidy-plan");
  }
  try {
    auto tidyOpts = tidyOptions(*options, TidyMode::copy);
    auto folder = std::filesystem::absolute(options->positional()[0]).lexically_normal();
    std::optional<std::filesystem::path> target;
    if (auto given = options->value("target")) {
      target = std::filesystem::absolute(*given).lexically_normal();
    }
    RunControl control;
    auto scan = Tidy::scan(folder, MediaCaptureDates(), control, {});
    printResult(toJson(Tidy::plan(scan, target, tidyOpts, MountRoots::system(), cardHome())));
  } catch (const std::exception& error) {
    printTidyError(error);
    return 1;
  }
  return 0;
}

const bool registeredTidyPlan = registerCommand(
    "tidy-plan", "DIR --by date|camera|place [--target DIR] [--undated folder|fileDate]",
    runTidyPlan);

}  // namespace

}  // namespace vessik::tool
