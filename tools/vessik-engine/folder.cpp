// vessik-engine folder: renders a folder pattern for one date and prints the folder.

#include <cstdio>

#include "engine/backup/camera/folder_pattern.hpp"
#include "engine/core/dates.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

namespace {

int runFolder(const Args& args) {
  auto options = Options::parse(
      args, {"pattern", "date", "tz", "locale", "camera", "tag", "place", "card-folder"});
  // The pattern and the date are written as options but are both required, and stray positional
  // arguments are refused, so value() can be dereferenced freely further down.
  if (!options || !options->positional().empty() || !options->value("pattern") ||
      !options->value("date")) {
    return usageError("folder");
  }
  auto date = parseIso8601(*options->value("date"));
  if (!date) {
    std::fprintf(stderr, "vessik-engine: not an ISO 8601 date: %s\n",
                 options->value("date")->c_str());
    return 2;
  }
  // The profile exists only for this rendering: it carries the camera name, the pattern and the
  // tag, with the catch-all preset because no preset can be chosen here.
  CameraProfile profile(options->valueOr("camera", ""), std::nullopt, *options->value("pattern"),
                        options->valueOr("tag", ""), CameraPreset::other());
  // A missing place stays nullopt and so remains distinct from an empty one, while a missing zone
  // or card folder becomes "". The locale has a fixed default, so the caller does not pick up the
  // user's own language settings.
  std::string folder =
      renderFolderPattern(profile.folderPattern, *date, profile, options->valueOr("tz", ""),
                          options->valueOr("card-folder", ""),
                          options->valueOr("locale", "en_US_POSIX"), options->value("place"));
  std::printf("%s\n", folder.c_str());
  return 0;
}

const bool registeredFolder = registerCommand(
    "folder",
    "--pattern P --date ISO [--tz ZONE] [--locale L] [--camera C] [--tag T] [--place P] "
    "[--card-folder F]",
    runFolder);

}  // namespace

}  // namespace vessik::tool
