#pragma once
// What the speech bubble says and whose glow it shows, from the run's fields. Pure functions.

#include <optional>
#include <string>

namespace vessik::app {

enum class BubbleWorker { code, agent };
enum class BubbleSource { model, rules };

struct BubbleFields {
  std::optional<std::string> asked;
  std::optional<std::string> answerText;  // present with an answer
  BubbleSource answerSource = BubbleSource::rules;
  bool answering = false;
  std::optional<BubbleSource> escalationAdviceSource;
  bool rulesTip = false;  // presence only
  std::optional<std::string> escalationLine;
  std::optional<std::string> tip;
  // The trace holds a live agent moment whose key begins with "agent.answer".
  bool traceAgentAnswering = false;
};

// No question asked, and both a rules tip and an escalation line.
bool bubbleIsEscalating(const BubbleFields& f);
// The one line the bubble shows.
std::string bubbleLine(const BubbleFields& f);
// Whose work the bubble's glow shows.
BubbleWorker bubbleGlowWorker(const BubbleFields& f);
// The close button's label: "Close the answer" while a question is asked, else "Hide tips".
std::string bubbleCloseLabel(const BubbleFields& f);

}  // namespace vessik::app
