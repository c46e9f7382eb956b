#include "engine/backup/camera/clip_extensions.hpp"

#include "engine/core/text.hpp"

namespace vessik {

const ExtensionSet& clipExtensions() {
  static const ExtensionSet set{"mp4",  "mov", "m4v",  "avi", "mts",
                                "m2ts", "mxf", "insv", "360", "lrv"};
  return set;
}

std::string lowerExtension(const std::filesystem::path& file) {
  // path::extension() is empty for a hidden name such as ".mp4", as it should be here.
  std::string extension = file.extension().string();
  if (extension.size() < 2) return {};
  return asciiLower(std::string_view(extension).substr(1));
}

bool isClipFile(const std::filesystem::path& file) {
  return clipExtensions().count(lowerExtension(file)) > 0;
}

}  // namespace vessik
