/*
 * Derives a sorted folder reference's name, lookup key, JSON form and hash from its fields. The
 * key, and the name when no title is set, pass the first root through pathKey, so
 * "/media/me/Trip/" and "/media/me/Trip" agree.
 */
#include "Vessik/sortwords/sorted_shoot_ref.hpp"

namespace vessik {

namespace app {

std::string pathKey(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string SortedShootRef::displayName() const {
  if (title) return *title;
  if (roots.empty()) return {};
  // The slash must go first: filename() of a path ending in one is empty.
  return std::filesystem::path(pathKey(roots.front())).filename().string();
}

std::string SortedShootRef::key() const {
  return roots.empty() ? std::string() : pathKey(roots.front());
}

json::Value toJson(const SortedShootRef& ref) {
  return json::encode(ref, json::DateStyle::iso8601);
}

SortedShootRef sortedShootRefFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<SortedShootRef>(value, path, json::DateStyle::iso8601);
}

}  // namespace app
}  // namespace vessik

std::size_t std::hash<vessik::app::SortedShootRef>::operator()(
    const vessik::app::SortedShootRef& ref) const noexcept {
  std::size_t seed = 0;
  auto mix = [&seed](std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  const std::hash<std::string> text;
  // Sizes go in before the elements, so moving a text from roots to labels changes what is mixed.
  mix(ref.roots.size());
  for (const auto& root : ref.roots) mix(text(root.string()));
  mix(ref.labels.size());
  for (const auto& label : ref.labels) mix(text(label));
  mix(text(ref.folder));
  mix(ref.notes ? 1 : 0);
  if (ref.notes) mix(text(ref.notes->string()));
  // Tells a missing title from an empty one.
  mix(ref.title ? 1 : 0);
  if (ref.title) mix(text(*ref.title));
  return seed;
}
