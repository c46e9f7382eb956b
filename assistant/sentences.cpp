/*
 * Cuts text into sentences in two passes: white space after an end mark becomes a line feed, then
 * each line feed cuts; without a compiled pattern, only line feeds already there cut.
 */
#include "assistant/sentences.hpp"

#include <optional>

#include "engine/core/regex.hpp"

namespace vessik::agent {

std::vector<std::string> sentencesOf(std::string_view text) {
  static const std::optional<Regex> ends = Regex::make(R"(([.!?])\s+)");
  const std::string marked = ends ? ends->replaceAll(text, "$1\n") : std::string(text);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= marked.size()) {
    std::size_t end = marked.find('\n', start);
    if (end == std::string::npos) end = marked.size();
    if (end > start) out.push_back(marked.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace vessik::agent
