#pragma once
// Checks a model's words against the facts before they are shown. The guard never rewrites: a
// text either stays as it was or is removed with a reason. Pure functions; any thread; nothing
// here throws, whatever the text (empty, huge, emoji, pattern characters inside names).

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assistant/agent_facts.hpp"
#include "assistant/agent_records.hpp"

namespace vessik::agent::AgentGuard {

/// The counts a text's count phrases must match.
struct Counts {
  std::set<std::int64_t> files;
  std::set<std::int64_t> copies;
  std::int64_t wouldCopy = 0;
  std::optional<std::int64_t> planned;  // new files a run that stopped short did not all copy
};

/// The 61 words that count as names in every check of run facts.
const std::vector<std::string>& alwaysNames();
const std::vector<std::string>& forbiddenWords();

/// The checked output (failed texts absent, kept suggestions in tool-rank order, at most 3) and
/// one reason per removal, in the order the tests ran.
std::pair<AgentOutput, std::vector<std::string>> check(const AgentOutput& output,
                                                       const AgentFacts& facts, AgentTask task);
/// The first reason an answer may not be shown (limit 280, must end a sentence), or none.
std::optional<std::string> checkAnswer(std::string_view text, const AgentFacts& facts);
/// The shared check of one text: the first failing test's reason, or none.
std::optional<std::string> checkText(std::string_view text, std::size_t limit,
                                     const std::set<double>& numbers,
                                     const std::set<std::string>& names,
                                     const std::optional<Counts>& counts,
                                     const std::vector<std::string>& labels);
/// Each name must be written letter for letter (or with its first letter upper-cased).
std::optional<std::string> checkSpelling(std::string_view text,
                                         const std::vector<std::string>& names);
/// The numbers written in a text, in order ("1,234" is 1234, "4.2" is 4.2, "1.2.3" is skipped).
std::vector<double> numbers(std::string_view text);
/// The text split at spaces and line feeds, empty pieces dropped.
std::vector<std::string> words(std::string_view text);
/// Capitalised words that do not start a sentence.
std::vector<std::string> nameCandidates(std::string_view text);
/// The count-phrase test: "12 clips" must be a file count of the facts, and so on.
std::optional<std::string> checkCounts(std::string_view text, const Counts& counts);

std::set<double> factNumbers(const AgentFacts& facts);
std::set<std::string> factNames(const AgentFacts& facts);
Counts factCounts(const AgentFacts& facts);

/// Whether the last character of a trimmed text ends a sentence (".", "?" or "!").
bool endsSentence(std::string_view trimmed);

}  // namespace vessik::agent::AgentGuard
