/*
 * Converts a ClipGap to and from a JSON object; both directions spell the same three keys, so
 * change them together.
 */
#include "engine/backup/clip_gap.hpp"

namespace vessik {

json::Value toJson(const ClipGap& gap) {
  json::Value out = json::Value::object();
  out["first"] = gap.first;
  out["last"] = gap.last;
  out["digits"] = gap.digits;
  return out;
}

ClipGap clipGapFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return ClipGap{object.integer("first"), object.integer("last"), object.integer("digits")};
}

}  // namespace vessik
