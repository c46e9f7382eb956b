// vessik-engine tidy-apply DIR --by date|camera|place (--in-place | --copy-to TARGET)
//   [--undated folder|fileDate]
// vessik-engine tidy-apply DIR --refine day|dayAndPlace|camera|place|type|collection --in-place
//   [--folder REL]
// Takes the identity of TARGET's drive, then scans the folder (with the app's capture dates,
// places and camera makes), plans it (or refines the files directly in REL, "" by default, by the
// way given; "collection" takes the collections stored for REL), carries the plan out, printing
// each progress report as a JSON line ({"progress":{...}}) and then {"summary":{...}}. An error
// ends the output with a streamError line and exit status 1. SIGINT or SIGTERM stops the tidy
// after the file under way (the move log kept for undo): exit status 1.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/backup/records/run_control.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/planning.hpp"
#include "engine/tidy/refine.hpp"
#include "engine/tidy/tidy_scan.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/stop_on_signals.hpp"
#include "tools/vessik-engine/tidy_options.hpp"

namespace vessik::tool {

namespace {

void printProgress(const TidyProgress& progress) {
  json::Value line = json::Value::object();
  line["progress"] = toJson(progress);
  printResult(line);
}

std::optional<RefineBy::Kind> refineKind(const std::string& text) {
  using K = RefineBy::Kind;
  static const std::pair<const char*, K> kinds[] = {
      {"day", K::day},       {"dayAndPlace", K::dayAndPlace},
      {"camera", K::camera}, {"place", K::place},
      {"type", K::type},     {"collection", K::collections}};
  for (const auto& [name, kind] : kinds) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

TidyPlan refinePlan(const TidyScan& scan, const Options& options) {
  auto kind = refineKind(*options.value("refine"));
  if (!kind) {
    throw std::invalid_argument(
        "--refine takes day, dayAndPlace, camera, place, type or collection");
  }
  std::string folder = options.valueOr("folder", "");
  RefineBy by{*kind, {}};
  if (*kind == RefineBy::Kind::collections) {
    auto stored = ShootCollections::load(scan.root);
    if (auto it = stored.find(folder); it != stored.end()) by.collections = it->second.collections;
  }
  TidyOptions refineOptions;
  refineOptions.mode = TidyMode::inPlace;
  return Tidy::refine(scan, folder, by, refineOptions);
}

int runTidyApply(const Args& args) {
  auto options =
      Options::parse(args, {"by", "copy-to", "undated", "refine", "folder"}, {"in-place"});
  bool inPlace = options && options->flag("in-place");
  bool refining = options && options->value("refine");
  if (!options || options->positional().size() != 1 ||
      inPlace == options->value("copy-to").has_value() ||
      (refining ? !inPlace || options->value("by") : !options->value("by"))) {
    return usageError("tidy-apply");
  }
  try {
    auto control = std::make_shared<RunControl>();
    // Before any thread starts, so that every one of them leaves the signals to the watcher.
    const StopOnSignals signals(control);
    auto folder = std::filesystem::absolute(options->positional()[0]).lexically_normal();
    std::optional<std::filesystem::path> target;
    if (auto given = options->value("copy-to")) {
      target = std::filesystem::absolute(*given).lexically_normal();
    }
    const DiskInspector volumes;
    MountRoots mounts = MountRoots::system();
    // The target's drive as the command begins: one swapped in while the source is read gets
    // nothing.
    const std::optional<std::string> targetVolume =
        target ? Tidy::targetVolumeOf(*target, volumes) : std::nullopt;
    auto scan = Tidy::scan(folder, MediaCaptureDates(), *control, printProgress, &volumes);
    auto plan =
        refining ? refinePlan(scan, *options)
                 : Tidy::plan(scan, target,
                              tidyOptions(*options, inPlace ? TidyMode::inPlace : TidyMode::copy),
                              mounts, cardHome());
    if (plan.mode == TidyMode::copy) plan.targetVolume = targetVolume;
    Tidy::TidyContext context{*control, volumes, mounts, std::nullopt, printProgress};
    auto summary = Tidy::apply(plan, context);
    json::Value line = json::Value::object();
    line["summary"] = json::encode(summary);
    printResult(line);
    return signals.caught() ? 1 : 0;
  } catch (const std::exception& error) {
    printTidyError(error);
    return 1;
  }
}

const bool registeredTidyApply = registerCommand(
    "tidy-apply",
    "DIR (--by date|camera|place (--in-place | --copy-to TARGET) [--undated folder|fileDate] | "
    "--refine day|dayAndPlace|camera|place|type|collection --in-place [--folder REL])",
    runTidyApply);

}  // namespace

}  // namespace vessik::tool
