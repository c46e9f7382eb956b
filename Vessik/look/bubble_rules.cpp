/*
 * Picks the bubble's text, glow and labels by a fixed precedence: answering, then a finished
 * answer, then an escalation, then the plain tip. bubbleLine and bubbleGlowWorker test these in
 * the same order, which keeps the glow matched to the line shown; a change to one needs the same
 * change in the other.
 */
#include "bubble_rules.hpp"

namespace vessik::app {

bool bubbleIsEscalating(const BubbleFields& f) {
  return !f.asked && f.rulesTip && f.escalationLine.has_value();
}

std::string bubbleLine(const BubbleFields& f) {
  if (f.answering) return "Let me think.";
  if (f.answerText) return *f.answerText;
  if (f.rulesTip && f.escalationLine) return *f.escalationLine;
  if (f.tip) return *f.tip;
  return {};
}

BubbleWorker bubbleGlowWorker(const BubbleFields& f) {
  if (f.answering) return f.traceAgentAnswering ? BubbleWorker::agent : BubbleWorker::code;
  if (f.answerText)
    return f.answerSource == BubbleSource::model ? BubbleWorker::agent : BubbleWorker::code;
  // An empty advice source compares unequal to model, so it counts as code.
  if (f.rulesTip && f.escalationLine)
    return f.escalationAdviceSource == BubbleSource::model ? BubbleWorker::agent
                                                           : BubbleWorker::code;
  return BubbleWorker::code;
}

std::string bubbleCloseLabel(const BubbleFields& f) {
  return f.asked ? "Close the answer" : "Hide tips";
}

}  // namespace vessik::app
