#include "Vessik/run/verdict_line.hpp"

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace vessik::app {

std::string verdictLine(const RunVerdict& verdict) {
  if (const auto* clear = std::get_if<RunVerdict::ClearCard>(&verdict.value)) {
    if (clear->copies == 1) return "clear, 1 copy verified";
    return fmt::format("clear, {} copies verified", clear->copies);
  }
  if (const auto* partial = std::get_if<RunVerdict::Partial>(&verdict.value))
    return fmt::format("partial, {} of {} copies verified", partial->verified, partial->required);
  return "not safe to format";
}

std::optional<std::string> distinctVolumeName(std::string_view volumeName, std::string_view title) {
  const std::string_view name = trimWhitespace(volumeName);
  if (name.empty()) return std::nullopt;
  const std::string lower = lowercased(name);
  if (lower == "untitled" || lower == "no name" || lower == "noname") return std::nullopt;
  if (lower == lowercased(title)) return std::nullopt;
  return std::string(name);
}

std::map<std::string, std::vector<std::string>> groupByFolder(
    const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& path : paths) {
    std::string_view folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string_view::npos ? std::string_view{}
                                             : folder.substr(0, slash == 0 ? 1 : slash);
    groups[std::string(folder)].push_back(path);
  }
  return groups;
}

}  // namespace vessik::app
