#pragma once
// The reference to one sorted folder: where its footage may be, the names of those places, the
// folder inside the root, where its notes live and the title chosen when it was sorted. A value;
// never changed once made. No Qt.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik::app {

struct SortedShootRef {
  std::vector<std::filesystem::path> roots;    // candidate roots, the preferred first
  std::vector<std::string> labels;             // the places the footage lives, for messages
  std::string folder;                          // inside the root; "" for the root itself
  std::optional<std::filesystem::path> notes;  // none: "Vessik Notes" inside the root
  std::optional<std::string> title;            // none: derived

  /// title when present (even empty), else the first root's last component, else "".
  std::string displayName() const;
  /// The first root's path without a trailing slash, or "" when there is no root: the key by
  /// which a sort is found, replaced and forgotten.
  std::string key() const;

  bool operator==(const SortedShootRef&) const = default;
};

/// {"folder","labels","roots"} always, "notes" and "title" when present; roots and notes as file
/// URLs ("file:///media/me/Trip").
json::Value toJson(const SortedShootRef& ref);
/// Strict: "roots", "labels" and "folder" required; "notes"/"title" absent when missing or null;
/// other keys ignored. Throws json::DecodeError.
SortedShootRef sortedShootRefFromJson(const json::Value& value, const json::Path& path = {});

/// A path's text without the trailing slashes a folder URL may carry ("/" stays "/").
std::string pathKey(const std::filesystem::path& path);

}  // namespace vessik::app

namespace vessik {
template <>
inline constexpr auto json::codec<app::SortedShootRef> =
    json::record(json::field("roots", &app::SortedShootRef::roots, json::listOf(json::fileURL)),
                 json::field("labels", &app::SortedShootRef::labels),
                 json::field("folder", &app::SortedShootRef::folder),
                 json::field("notes", &app::SortedShootRef::notes, json::fileURL),
                 json::field("title", &app::SortedShootRef::title));
}  // namespace vessik

template <>
struct std::hash<vessik::app::SortedShootRef> {
  std::size_t operator()(const vessik::app::SortedShootRef& ref) const noexcept;
};
