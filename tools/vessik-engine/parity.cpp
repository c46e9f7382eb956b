// vessik-engine parity COPY1 COPY2: how far two backup copies are out of step, from their
// manifests, as one JSON line; "null" when either copy's drive is not there.

#include "engine/mirror/parity_report.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/drive_options.hpp"

namespace vessik::tool {

namespace {

int runParity(const Args& args) {
  auto options = Options::parse(args, {"journal"});
  if (!options || options->positional().size() != 2) return usageError("parity");
  auto engine = driveEngine(journalFolder(*options));
  auto report = engine->parity(driveArgument(1, options->positional()[0]),
                               driveArgument(2, options->positional()[1]));
  printResult(report ? toJson(*report) : json::Value());
  return 0;
}

const bool registeredParity = registerCommand("parity", "COPY1 COPY2 [--journal DIR]", runParity);

}  // namespace

}  // namespace vessik::tool
