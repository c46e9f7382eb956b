// vessik-engine manifest DIR: the folder's manifest as the engine loads it (the empty manifest when
// it is missing or unreadable), in its file form.

#include "engine/backup/store/manifest.hpp"

#include <cstdio>

#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

int runManifest(const Args& args) {
  if (args.size() != 1) return usageError("manifest");
  std::string text = encodeManifest(Manifest::load(args[0]));
  std::printf("%s\n", text.c_str());
  return 0;
}

const bool registeredManifest = registerCommand("manifest", "DIR", runManifest);

}  // namespace

}  // namespace vessik::tool
