// vessik-engine tidy-apply DIR --by date|camera|place (--in-place | --copy-to TARGET)
//   [--undated folder|fileDate]: scans and plans the folder, carries the plan out, printing each
// progress report as a JSON line ({"progress":{...}}) and then {"summary":{...}}. An error ends
// the output with a streamError line and exit status 1.

#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/planning.hpp"
#include "engine/tidy/tidy_scan.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/tidy_options.hpp"

namespace vessik::tool {

namespace {

void printProgress(const TidyProgress& progress) {
  json::Value line = json::Value::object();
  line["progress"] = toJson(progress);
  printResult(line);
}

int runTidyApply(const Args& args) {
  auto options = Options::parse(args, {"by", "copy-to", "undated"}, {"in-place"});
  bool inPlace = options && options->flag("in-place");
  if (!options || options->positional().size() != 1 || !options->value("by") ||
      inPlace == options->value("copy-to").has_value()) {
    return usageError("tidy-apply");
  }
  try {
    auto tidyOpts = tidyOptions(*options, inPlace ? TidyMode::inPlace : TidyMode::copy);
    auto folder = std::filesystem::absolute(options->positional()[0]).lexically_normal();
    std::optional<std::filesystem::path> target;
    if (auto given = options->value("copy-to")) {
      target = std::filesystem::absolute(*given).lexically_normal();
    }
    RunControl control;
    POSIXVolumeInspector volumes;
    MountRoots mounts = MountRoots::system();
    auto scan = Tidy::scan(folder, NoEmbeddedDates(), control, printProgress);
    auto plan = Tidy::plan(scan, target, tidyOpts, mounts);
    Tidy::TidyContext context{control, volumes, mounts, std::nullopt, printProgress};
    auto summary = Tidy::apply(plan, context);
    json::Value line = json::Value::object();
    line["summary"] = json::encode(summary);
    printResult(line);
  } catch (const std::exception& error) {
    printTidyError(error);
    return 1;
  }
  return 0;
}

const bool registered = registerCommand(
    "tidy-apply",
    "DIR --by date|camera|place (--in-place | --copy-to TARGET) [--undated folder|fileDate]",
    runTidyApply);

}  // namespace

}  // namespace vessik::tool
