// vessik-engine fill FROM TO [--journal DIR] [--chunk BYTES]: copies to the backup copy TO every
// verified file of FROM it lacks (FROM is copy 1, TO copy 2), printing every event as one JSON
// line; the summary event is the result. An error ends the stream with a streamError line and
// exit status 1. SIGINT or SIGTERM stops the fill after the file under way: exit status 1.

#include <exception>
#include <memory>

#include "engine/backup/records/camera_profile.hpp"
#include "engine/backup/records/job_id.hpp"
#include "engine/backup/records/run_control.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"
#include "tools/vessik-engine/request_options.hpp"
#include "tools/vessik-engine/stop_on_signals.hpp"

namespace vessik::tool {

namespace {

int runFill(const Args& args) {
  auto options = Options::parse(args, {"journal", "chunk"});
  if (!options || options->positional().size() != 2) return usageError("fill");
  try {
    const std::int64_t chunk = chunkSize(*options);
    auto control = std::make_shared<RunControl>();
    StopOnSignals signals(control);
    auto engine = driveEngine(journalFolder(*options));
    engine->fill(driveArgument(1, options->positional()[0]),
                 driveArgument(2, options->positional()[1]), CameraProfile(), makeJobId(), chunk,
                 *control, printEvent);
    return signals.caught() ? 1 : 0;
  } catch (const std::exception& error) {
    printStreamError(error);
    return 1;
  }
}

const bool registeredFill =
    registerCommand("fill", "FROM TO [--journal DIR] [--chunk BYTES]", runFill);

}  // namespace

}  // namespace vessik::tool
