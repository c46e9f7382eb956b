#include "engine/backup/records/copy_check.hpp"

#include <array>
#include <string>

namespace vessik {

namespace {
constexpr std::array<const char*, 5> kNames = {"ok", "alreadyPresent", "mismatch", "driveLost",
                                               "waiting"};
}  // namespace

const char* toString(CopyCheck check) { return kNames[static_cast<std::size_t>(check)]; }

std::optional<CopyCheck> copyCheckFromString(std::string_view text) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (text == kNames[i]) return static_cast<CopyCheck>(i);
  }
  return std::nullopt;
}

json::Value toJson(CopyCheck check) { return toString(check); }

CopyCheck copyCheckFromJson(const json::Value& value, const json::Path& path) {
  std::string text = json::asString(value, path);
  if (auto check = copyCheckFromString(text)) return *check;
  json::throwCorrupted(path, "Cannot initialize CopyCheck from invalid String value " + text);
}

}  // namespace vessik
