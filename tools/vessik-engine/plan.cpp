// vessik-engine plan OPTIONS: plans a backup without writing anything and prints every event as
// one JSON line; a refusal ends with a streamError line and exit status 1.

#include <cstdio>
#include <exception>

#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"
#include "tools/vessik-engine/request_options.hpp"

namespace vessik::tool {

namespace {

int runPlan(const Args& args) {
  auto parsed = Options::parse(args, requestOptionNames(), requestFlagNames());
  if (!parsed) return usageError("plan");
  RequestOptions options;
  try {
    if (!parsed->positional().empty()) throw OptionError("unexpected " + parsed->positional()[0]);
    options = requestOptions(*parsed);
  } catch (const OptionError& error) {
    std::fprintf(stderr, "vessik-engine plan: %s\n", error.what());
    return usageError("plan");
  }
  auto engine = makeEngine(options);
  try {
    engine->plan(options.request, printEvent);
  } catch (const std::exception& error) {
    printStreamError(error);
    return 1;
  }
  return 0;
}

const bool registeredPlan = registerCommand("plan", requestUsage, runPlan);

}  // namespace

}  // namespace vessik::tool
