#pragma once
// The outcome of one item on one copy, kept by the run per copy and item and carried by file
// events.

#include <optional>
#include <string_view>

#include "engine/core/json_fields.hpp"

namespace vessik {

enum class CopyCheck {
  ok,              // written, read back with a matching hash and placed under its final name
  alreadyPresent,  // the copy already held the file; nothing was written
  mismatch,        // could not be proved: the read-back never matched, or the source failed
  driveLost,       // writing failed and the copy is given up for the rest of the operation
  waiting,         // the copy's drive is not mounted; the file waits for it
};

template <>
inline constexpr auto json::codec<CopyCheck> = json::names<CopyCheck>(
    "CopyCheck", {"ok", "alreadyPresent", "mismatch", "driveLost", "waiting"});

/// The case name ("ok", "alreadyPresent", ...).
const char* toString(CopyCheck check);
/// nullopt for any text that is not exactly a case name.
std::optional<CopyCheck> copyCheckFromString(std::string_view text);

json::Value toJson(CopyCheck check);
/// Throws json::DecodeError: typeMismatch for a non-string, dataCorrupted for an unknown name.
CopyCheck copyCheckFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
