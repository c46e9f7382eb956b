#include "engine/mirror/mirror_file.hpp"

namespace vessik {

json::Value MirrorFile::toJson() const {
  json::Value out = json::Value::object();
  out["path"] = path;
  out["size"] = size;
  if (sha256) out["sha256"] = *sha256;
  return out;
}

MirrorFile MirrorFile::fromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return MirrorFile{object.string("path"), object.int64("size"), object.optString("sha256")};
}

json::Value MirrorSkip::toJson() const {
  json::Value out = json::Value::object();
  out["path"] = path;
  out["bytes"] = bytes;
  return out;
}

MirrorSkip MirrorSkip::fromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return MirrorSkip{object.string("path"), object.int64("bytes")};
}

}  // namespace vessik
