/*
 * Adds up file sizes and converts listed files and skipped folders to and from JSON; the field
 * lists in the header's codecs drive both directions, so a new field is added there, not here.
 */
#include "engine/mirror/mirror_file.hpp"

namespace vessik {

std::int64_t totalSize(const std::vector<MirrorFile>& files) {
  std::int64_t total = 0;
  for (const auto& f : files) total += f.size;
  return total;
}

json::Value toJson(const MirrorFile& file) { return json::encode(file); }

MirrorFile mirrorFileFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<MirrorFile>(value, path);
}

json::Value toJson(const MirrorSkip& skip) { return json::encode(skip); }

MirrorSkip mirrorSkipFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<MirrorSkip>(value, path);
}

}  // namespace vessik
