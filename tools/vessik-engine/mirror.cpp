// vessik-engine mirror A B [--thorough] [--to-a | --to-b] [--journal DIR] [--chunk BYTES]:
// compares two drives (or folders standing in for them) and makes each hold the other's files,
// printing every event as one JSON line and the summary as the last line; an error ends the stream
// with a streamError line and exit status 1. SIGINT or SIGTERM stops the mirror after the file
// under way: exit status 1.

#include <exception>
#include <memory>

#include "engine/backup/records/job_id.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/request_options.hpp"
#include "tools/vessik-engine/stop_on_signals.hpp"

namespace vessik::tool {

namespace {

int runMirror(const Args& args) {
  auto options = Options::parse(args, {"journal", "chunk"}, {"thorough", "to-a", "to-b"});
  if (!options || options->positional().size() != 2 ||
      (options->flag("to-a") && options->flag("to-b"))) {
    return usageError("mirror");
  }
  try {
    const std::int64_t chunk = chunkSize(*options);
    auto control = std::make_shared<RunControl>();
    // Before any thread starts, so that every one of them leaves the signals to the watcher.
    const StopOnSignals signals(control);
    auto engine = driveEngine(journalFolder(*options));
    MirrorPlan plan = engine->mirrorPlan(driveArgument(1, options->positional()[0]),
                                         driveArgument(2, options->positional()[1]),
                                         options->flag("thorough"), *control, {});
    if (options->flag("to-a") || options->flag("to-b")) plan = plan.oneWay(options->flag("to-a"));
    MirrorSummary summary = engine->mirror(plan, makeJobId(), chunk, *control, printEvent);
    printResult(toJson(summary));
    return signals.caught() ? 1 : 0;
  } catch (const std::exception& error) {
    printStreamError(error);
    return 1;
  }
}

const bool registeredMirror = registerCommand(
    "mirror", "A B [--thorough] [--to-a | --to-b] [--journal DIR] [--chunk BYTES]", runMirror);

}  // namespace

}  // namespace vessik::tool
