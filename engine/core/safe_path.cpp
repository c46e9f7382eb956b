#include "engine/core/safe_path.hpp"

namespace vessik {

std::string safeComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "_";
  std::string out(name);
  for (char& c : out) {
    if (c == '/' || c == '\0') c = '-';
  }
  return out;
}

bool isContainedRelativePath(std::string_view rel) {
  if (rel.empty() || rel.front() == '/') return false;
  if (rel.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view part = rel.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::filesystem::path> joinInside(const std::filesystem::path& root,
                                                std::string_view rel) {
  std::optional<std::string> text = joinInsideText(root.native(), rel);
  if (!text) return std::nullopt;
  return std::filesystem::path(std::move(*text));
}

std::optional<std::string> joinInsideText(std::string_view root, std::string_view rel) {
  if (!isContainedRelativePath(rel)) return std::nullopt;
  // The text root / rel has, made at once: a run joins a path for every file on every copy, and
  // parsing rel as a path of its own before joining it cost more than the rest.
  std::string text;
  text.reserve(root.size() + 1 + rel.size());
  text.append(root);
  if (!root.empty() && root.back() != '/') text += '/';
  text.append(rel);
  return text;
}

}  // namespace vessik
