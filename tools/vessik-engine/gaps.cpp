// vessik-engine gaps: the clip-number gaps among file names, as a JSON array.

#include <cstdio>

#include "engine/backup/camera/clip_gap.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

namespace {

int runGaps(const Args& args) {
  auto options = Options::parse(args, {"preset"});
  // Only the preset is required. With no names the search runs on an empty list instead of ending
  // in a usage error.
  if (!options || !options->value("preset")) return usageError("gaps");
  const CameraPreset* preset = CameraPreset::withId(*options->value("preset"));
  // An unknown id gives a null pointer, which has to be caught before the dereference in the call
  // to find.
  if (!preset) {
    std::fprintf(stderr, "vessik-engine: no preset with id %s\n",
                 options->value("preset")->c_str());
    return 2;
  }
  auto gaps = ClipGap::find(options->positional(), *preset);
  // The gaps are gathered into one array and written compactly, so the command prints a single
  // JSON text however many gaps there are.
  std::string text =
      json::writeCompact(json::arrayOf(gaps, [](const ClipGap& gap) { return toJson(gap); }));
  std::printf("%s\n", text.c_str());
  return 0;
}

const bool registeredGaps = registerCommand("gaps", "--preset ID NAME...", runGaps);

}  // namespace

}  // namespace vessik::tool
