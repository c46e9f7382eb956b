// card-kind DIR: the preset id of the card layout at DIR, or "none".

#include "engine/backup/card_kind.hpp"

#include <cstdio>

#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {
namespace {

int runCardKind(const Args& args) {
  if (args.size() != 1) return usageError("card-kind");
  auto kind = CardKind::detect(args[0]);
  std::puts(kind ? kind->preset.id.c_str() : "none");
  return 0;
}

const bool registered = registerCommand("card-kind", "DIR", runCardKind);

}  // namespace
}  // namespace vessik::tool
