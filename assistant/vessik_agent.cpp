/*
 * Puts a model's words in front of the user only after the guard has checked them, with the rules'
 * words ready behind each one. advise merges the two field by field, ask takes one or the other
 * whole, and readReply tries its own word matching before it turns to the model. A question found
 * in readReply goes on to ask. An exception from the model is caught in all three, and the methods
 * are const, keeping no state between calls.
 */
#include "assistant/vessik_agent.hpp"

#include <algorithm>
#include <set>

#include "assistant/agent_guard.hpp"
#include "assistant/help_notes.hpp"
#include "engine/core/text.hpp"

namespace vessik::agent {

// Rethrows to learn the exception's type. The pointer must not be null; both callers pass
// std::current_exception() from inside a catch block.
std::string VessikAgent::brainReason(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string("brain: ") + e.what();
  } catch (...) {
    return "brain: the model failed";
  }
}

AgentAdvice VessikAgent::advise(const AgentFacts& facts, AgentTask task,
                                std::stop_token stop) const {
  // Worked out before the model runs, so each way out below already has a full answer to give.
  const AgentOutput rules = RulesBrain::output(facts, task);
  if (!brain_) return {rules, AdviceSource::rules, {}};
  AgentOutput model;
  try {
    model = brain_->advise(facts, task, stop);
  } catch (...) {
    return {rules, AdviceSource::rules, {brainReason(std::current_exception())}};
  }
  auto [checked, reasons] = AgentGuard::check(model, facts, task);

  AgentOutput out = checked;
  bool anyText = false;
  // Keeps a model's field that came through the guard and notes that one did; an absent field
  // takes the rules' text, which may be absent too.
  auto fill = [&anyText](std::optional<std::string>& field, const std::optional<std::string>& r) {
    if (field) {
      anyText = true;
    } else {
      field = r;
    }
  };
  fill(out.whyLine, rules.whyLine);
  fill(out.tag, rules.tag);
  fill(out.explanation, rules.explanation);
  fill(out.receiptSummary, rules.receiptSummary);

  // One surviving text is enough to mark the whole advice as the model's, even if the rules filled
  // the rest.
  AdviceSource source = anyText ? AdviceSource::model : AdviceSource::rules;
  if (!checked.suggestions.empty()) {
    std::vector<AgentSuggestion> list = checked.suggestions;
    for (const auto& s : rules.suggestions) {
      // Only these four tools are carried over from the rules when the model left them out; other
      // rule suggestions give way to the model's list.
      const bool mergeable = s.tool == AgentTool::retryFailed || s.tool == AgentTool::fillCopy ||
                             s.tool == AgentTool::catchUpWhenPluggedIn ||
                             s.tool == AgentTool::checkGap;
      const bool present =
          std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.tool == s.tool; });
      if (mergeable && !present) list.push_back(s);
    }
    // Sorting must come before the cut: three model suggestions and one merged in make four, and
    // the one with the highest priority value drops out. The stable sort leaves the model's ahead
    // on equal priority.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return priority(a.tool) < priority(b.tool);
    });
    if (list.size() > 3) list.resize(3);
    for (auto& s : list) {
      // The rules' label replaces the model's wording on the button, except for these two tools,
      // which keep the label they came with.
      if (s.tool != AgentTool::turnOnAutopilot && s.tool != AgentTool::showInFinder) {
        s.label = RulesBrain::label(s.tool, facts);
      }
    }
    out.suggestions = std::move(list);
    source = AdviceSource::model;
  } else {
    out.suggestions = rules.suggestions;
  }
  return {std::move(out), source, std::move(reasons)};
}

AgentAnswer VessikAgent::ask(const std::string& rawQuestion, const std::optional<AgentFacts>& facts,
                             const std::vector<std::string>& context, std::stop_token stop) const {
  const std::string question(trimWhitespace(rawQuestion));
  const AgentFacts* f = facts ? &*facts : nullptr;
  // Answered by the rules alone, before a model is asked, so its wording never depends on one.
  if (VessikHelp::isDoneQuestion(question)) {
    return {VessikHelp::doneAnswer(f), AdviceSource::rules, {}};
  }
  const auto matched = VessikHelp::match(question, f);
  std::string rules;
  if (matched) {
    rules = *matched;
  } else if (!context.empty()) {
    for (std::size_t i = 0; i < context.size(); ++i) rules += (i ? " " : "") + context[i];
  } else {
    rules =
        "I can only help with this card and how I carry it. Try asking where the clips go, or "
        "what the stamp means.";
  }
  if (!brain_ || !facts) return {rules, AdviceSource::rules, {}};

  std::vector<std::string> notes;
  // A matched help text is the model's only note; without a match it gets the context followed by
  // all help texts.
  if (matched) {
    notes = {*matched};
  } else {
    notes = context;
    for (auto& t : VessikHelp::allTexts(f)) notes.push_back(std::move(t));
  }
  std::string text;
  try {
    text = brain_->answer(question, *facts, notes, stop);
  } catch (...) {
    return {rules, AdviceSource::rules, {brainReason(std::current_exception())}};
  }
  if (auto reason = AgentGuard::checkAnswer(text, *facts)) {
    // A refused answer is dropped whole and the rules' text returned, with the reason kept
    // alongside.
    return {rules, AdviceSource::rules, {"answer: " + *reason}};
  }
  return {std::string(trimWhitespace(text)), AdviceSource::model, {}};
}

namespace {

std::string optionList(const std::vector<std::string>& options) {
  std::string out;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i > 0) out += "; ";
    out += std::to_string(i + 1) + ". " + options[i];
  }
  return out + ".";
}

std::string rulesSentence(const std::vector<std::string>& options) {
  return "I didn't catch that. Pick 1 to " + std::to_string(options.size()) +
         ", or tell me which in a few words: " + optionList(options);
}

// Accepts ASCII digits only, so std::stoll below gets nothing it can't parse.
bool isWholeNumber(const std::string& word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::set<std::string> contentWords(const std::string& text) {
  std::set<std::string> out;
  for (auto& w : ReplyWords::words(text)) {
    if (!ReplyWords::isFiller(w)) out.insert(std::move(w));
  }
  return out;
}

}  // namespace

// The order of the steps decides: numbers, ordinals, agreement, refusal, question, shared words,
// then the model. The first that settles the reply returns.
ReplyReading VessikAgent::readReply(const std::string& rawReply, const std::string& question,
                                    const std::vector<std::string>& options,
                                    const std::optional<AgentFacts>& facts,
                                    const std::vector<std::string>& context,
                                    std::stop_token stop) const {
  const std::string reply(trimWhitespace(rawReply));
  const std::string key = ReplyWords::keyText(reply);
  if (reply.empty() || options.empty()) return ReplyReading::unclear(rulesSentence(options));
  const auto words = ReplyWords::words(reply);
  const auto optionCount = static_cast<long long>(options.size());

  // Numbers: "2", "option 2".
  for (const auto& w : words) {
    if (!isWholeNumber(w)) continue;
    // Eighteen digits always fit in a long long, so std::stoll can't overflow. "option 2" picks
    // index 1; with three options, "9" is out of range and falls through to the later steps.
    if (words.size() <= 3 && w.size() <= 18) {
      const long long n = std::stoll(w);
      if (n >= 1 && n <= optionCount) return ReplyReading::pick(static_cast<int>(n - 1), true);
    }
    break;
  }
  static const char* const ordinals[] = {"first", "second", "third", "fourth"};
  for (int i = 0; i < 4; ++i) {
    // Keeps an ordinal from naming an option that isn't there: "third" is ignored when there are
    // two.
    if (i >= optionCount) break;
    if (words.size() < 5 && std::find(words.begin(), words.end(), ordinals[i]) != words.end()) {
      return ReplyReading::pick(i, true);
    }
  }
  // A plain yes means the first option, so callers should list the one they propose first.
  if (ReplyWords::isAgreement(key)) return ReplyReading::pick(0, true);
  if (!words.empty() && ReplyWords::isYesWord(words.front()) && words.size() <= 4) {
    return ReplyReading::pick(0, true);
  }
  if (ReplyWords::isRefusal(key)) {
    return ReplyReading::unclear("Okay. Which would you rather? " + optionList(options));
  }
  if (endsWith(reply, "?") || ReplyWords::startsQuestion(key)) {
    // With no context given, the question being answered serves as context, so ask has something
    // to fall back on.
    return ReplyReading::answer(
        ask(reply, facts, context.empty() ? std::vector<std::string>{question} : context, stop));
  }

  const auto replyContent = contentWords(reply);
  if (!replyContent.empty()) {
    std::size_t bestScore = 0;
    int best = -1;
    bool tie = false;
    bool complete = false;
    for (std::size_t i = 0; i < options.size(); ++i) {
      const auto optionContent = contentWords(options[i]);
      std::size_t score = 0;
      for (const auto& w : optionContent) score += replyContent.count(w);
      // A higher score clears an earlier tie, so only a tie at the top counts: scores 1, 1, 2 pick
      // the third option, while 2, 2 pick none. complete is true when the reply holds all content
      // words of that option.
      if (score > bestScore) {
        bestScore = score;
        best = static_cast<int>(i);
        tie = false;
        complete = !optionContent.empty() && score == optionContent.size();
      } else if (score == bestScore && score > 0) {
        tie = true;
      }
    }
    if (bestScore > 0 && !tie) return ReplyReading::pick(best, complete);
  }

  if (brain_ && facts) {
    try {
      const BrainReply read = brain_->readReply(reply, question, options, *facts, stop);
      // The model counts options from 1, so its choice is checked against the range and lowered by
      // one. An out-of-range choice is ignored, and any reply text is tried next.
      if (read.choice && *read.choice >= 1 && *read.choice <= optionCount) {
        return ReplyReading::pick(static_cast<int>(*read.choice - 1), false);
      }
      if (read.reply) {
        if (AgentGuard::checkAnswer(*read.reply, *facts)) {
          return ReplyReading::unclear(rulesSentence(options));
        }
        return ReplyReading::answer({*read.reply, AdviceSource::model, {}});
      }
    } catch (...) {
      // The rules sentence stands in for a model that failed.
    }
  }
  return ReplyReading::unclear(rulesSentence(options));
}

}  // namespace vessik::agent
