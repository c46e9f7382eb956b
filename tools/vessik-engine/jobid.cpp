// vessik-engine jobid: a fresh job id.

#include <cstdio>

#include "engine/backup/records/job_id.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

int runJobId(const Args& args) {
  if (!args.empty()) return usageError("jobid");
  std::printf("%s\n", makeJobId().c_str());
  return 0;
}

const bool registeredJobid = registerCommand("jobid", "", runJobId);

}  // namespace

}  // namespace vessik::tool
