#include "engine/mirror/mirror_file.hpp"

namespace vessik {

json::Value toJson(const MirrorFile& file) {
  json::Value out = json::Value::object();
  out["path"] = file.path;
  out["size"] = file.size;
  if (file.sha256) out["sha256"] = *file.sha256;
  return out;
}

MirrorFile mirrorFileFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return MirrorFile{object.string("path"), object.int64("size"), object.optString("sha256")};
}

json::Value toJson(const MirrorSkip& skip) {
  json::Value out = json::Value::object();
  out["path"] = skip.path;
  out["bytes"] = skip.bytes;
  return out;
}

MirrorSkip mirrorSkipFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return MirrorSkip{object.string("path"), object.int64("bytes")};
}

}  // namespace vessik
