/*
 * Turns copy checks into case names and JSON and back, all through the one name table declared
 * beside the enum.
 */
#include "engine/backup/records/copy_check.hpp"

namespace vessik {

const char* toString(CopyCheck check) { return json::codec<CopyCheck>.name(check); }

std::optional<CopyCheck> copyCheckFromString(std::string_view text) {
  return json::codec<CopyCheck>.find(text);
}

json::Value toJson(CopyCheck check) { return json::encode(check); }

CopyCheck copyCheckFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<CopyCheck>(value, path);
}

}  // namespace vessik
