// vessik-engine camera-name: the display name for a make and model ("" for a missing one). The
// preset is the one the make names, else --preset, else the catch-all.

#include <cstdio>

#include "engine/backup/camera/camera_names.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

namespace {

int runCameraName(const Args& args) {
  auto options = Options::parse(args, {"preset"});
  if (!options || options->positional().size() != 2) return usageError("camera-name");
  const auto given = [](const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  };
  const auto make = given(options->positional()[0]);
  const auto model = given(options->positional()[1]);
  std::optional<CameraPreset> preset;
  if (auto id = options->value("preset")) {
    const CameraPreset* chosen = CameraPreset::withId(*id);
    if (!chosen) {
      std::fprintf(stderr, "vessik-engine: no preset with id %s\n", id->c_str());
      return 2;
    }
    preset = *chosen;
  } else {
    preset = CameraNames::preset(make, model);
  }
  std::string name = CameraNames::displayName(make, model, preset.value_or(CameraPreset::other()));
  std::printf("%s\n", name.c_str());
  return 0;
}

const bool registeredCameraName =
    registerCommand("camera-name", "MAKE MODEL [--preset ID]", runCameraName);

}  // namespace

}  // namespace vessik::tool
