#pragma once
// The canned help notes that answer common questions about a card and a run, matched by key
// words, and the answer to "am I done with the card?", which only the verdict decides.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assistant/agent_facts.hpp"

namespace vessik::agent::VessikHelp {

struct Note {
  std::vector<std::string> keys;  // lower-case words and phrases
  std::function<std::string(const AgentFacts*)> text;
};

/// The 14 notes, in the order that breaks ties. Built once; never changes.
const std::vector<Note>& notes();
/// Whether the question asks if the card may be formatted, erased, reused or pulled.
bool isDoneQuestion(const std::string& question);
/// The verdict's answer to a done question.
std::string doneAnswer(const AgentFacts* facts);
/// The text of the note with the most keys in the question (the earlier on ties); none when no
/// key occurs.
std::optional<std::string> match(const std::string& question, const AgentFacts* facts);
/// Every note's text for these facts, in order.
std::vector<std::string> allTexts(const AgentFacts* facts);

}  // namespace vessik::agent::VessikHelp
