// vessik-engine tidy-scan DIR: the tidy scan of a folder as one JSON line, with the capture dates,
// places and camera makes the app reads (MediaCaptureDates). A missing folder ends
// with a streamError line and exit status 1.

#include "engine/tidy/tidy_scan.hpp"

#include <filesystem>

#include "engine/backup/records/run_control.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/tidy_options.hpp"

namespace vessik::tool {

namespace {

int runTidyScan(const Args& args) {
  auto options = Options::parse(args, {});
  if (!options || options->positional().size() != 1) return usageError("tidy-scan");
  try {
    auto folder = std::filesystem::absolute(options->positional()[0]).lexically_normal();
    RunControl control;
    auto scan = Tidy::scan(folder, MediaCaptureDates(), control, {});
    printResult(toJson(scan));
  } catch (const std::exception& error) {
    printTidyError(error);
    return 1;
  }
  return 0;
}

const bool registeredTidyScan = registerCommand("tidy-scan", "DIR", runTidyScan);

}  // namespace

}  // namespace vessik::tool
