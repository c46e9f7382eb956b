#include "engine/mirror/mirror_file.hpp"

namespace vessik {

json::Value toJson(const MirrorFile& file) { return json::encode(file); }

MirrorFile mirrorFileFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<MirrorFile>(value, path);
}

json::Value toJson(const MirrorSkip& skip) { return json::encode(skip); }

MirrorSkip mirrorSkipFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<MirrorSkip>(value, path);
}

}  // namespace vessik
