// vessik-engine snapshot DIR: the card snapshot of a folder, {"count":N,"listingHash":"..."}.

#include <cstdio>

#include "engine/backup/store/card_snapshot.hpp"
#include "engine/core/json.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

int runSnapshot(const Args& args) {
  if (args.size() != 1) return usageError("snapshot");
  std::string text = json::writeCompact(toJson(CardSnapshot::take(args[0])));
  std::printf("%s\n", text.c_str());
  return 0;
}

const bool registeredSnapshot = registerCommand("snapshot", "DIR", runSnapshot);

}  // namespace

}  // namespace vessik::tool
