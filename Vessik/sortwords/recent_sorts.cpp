/*
 * Saves and loads the list of recent sorts as JSON and edits it by key. Both edits return a new
 * list and leave the given one alone.
 */
#include "Vessik/sortwords/recent_sorts.hpp"

#include "engine/core/json_fields.hpp"

namespace vessik {

// This must stand before the encode and decode calls below, which need it to handle a RecentSort.
template <>
inline constexpr auto json::codec<app::RecentSort> = json::record(
    json::field("collections", &app::RecentSort::collections),
    json::field("date", &app::RecentSort::date), json::field("items", &app::RecentSort::items),
    json::field("ref", &app::RecentSort::ref));

namespace app {

std::string sortsText(const std::vector<RecentSort>& sorts) {
  return json::writePretty(json::encode(sorts, json::DateStyle::iso8601));
}

std::optional<std::vector<RecentSort>> sortsFromText(std::string_view text) {
  try {
    return json::decode<std::vector<RecentSort>>(json::parse(text), {}, json::DateStyle::iso8601);
  } catch (const std::exception&) {
    // Unreadable text gives none, which differs from an empty list that was read correctly.
    return std::nullopt;
  }
}

std::vector<RecentSort> remembering(const std::vector<RecentSort>& sorts, RecentSort recent) {
  std::vector<RecentSort> out;
  out.reserve(sorts.size() + 1);
  // The key is taken before recent is moved from. The new sort goes first and replaces an older
  // entry with its key.
  const std::string key = recent.id();
  out.push_back(std::move(recent));
  for (const RecentSort& sort : sorts)
    if (sort.id() != key) out.push_back(sort);
  return out;
}

std::vector<RecentSort> forgetting(const std::vector<RecentSort>& sorts, std::string_view path) {
  std::vector<RecentSort> out;
  for (const RecentSort& sort : sorts)
    if (sort.id() != path) out.push_back(sort);
  return out;
}

}  // namespace app
}  // namespace vessik
