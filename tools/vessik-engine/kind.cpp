// vessik-engine kind: how a preset sorts one file: media, helper, junk, or ignored.

#include <cstdio>

#include "engine/backup/camera/camera_preset.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

namespace {

int runKind(const Args& args) {
  auto options = Options::parse(args, {"preset"});
  // REL is judged by its name and the preset's rules; nothing in this function opens the file.
  if (!options || options->positional().size() != 1 || !options->value("preset")) {
    return usageError("kind");
  }
  const CameraPreset* preset = CameraPreset::withId(*options->value("preset"));
  if (!preset) {
    std::fprintf(stderr, "vessik-engine: no preset with id %s\n",
                 options->value("preset")->c_str());
    return 2;
  }
  const std::string& rel = options->positional()[0];
  // The ignore rule is asked first and wins, so kindOfName is not called for an ignored file. Both
  // branches must stay C strings, since the result goes straight to %s.
  std::printf("%s\n", preset->isIgnored(rel) ? "ignored" : toString(preset->kindOfName(rel)));
  return 0;
}

const bool registeredKind = registerCommand("kind", "--preset ID REL", runKind);

}  // namespace

}  // namespace vessik::tool
