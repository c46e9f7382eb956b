// card-kind DIR: the preset id of the card layout at DIR, or "none".

#include "engine/backup/camera/card_kind.hpp"

#include <cstdio>

#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {
namespace {

int runCardKind(const Args& args) {
  auto options = Options::parse(args, {});
  if (!options || options->positional().size() != 1) return usageError("card-kind");
  const std::string& path = options->positional()[0];
  auto kind = CardKind::detect(path);
  std::puts(kind ? kind->preset.id.c_str() : "none");
  return 0;
}

const bool registeredCardKind = registerCommand("card-kind", "DIR", runCardKind);

}  // namespace
}  // namespace vessik::tool
