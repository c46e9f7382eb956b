// The flows that race the model against a time-out of their own: shoot words, mirror words and
// collection names.

#include "assistant/agent_guard.hpp"
#include "assistant/brain_race.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/core/text.hpp"

namespace vessik::agent {

// Works out the rules' text before the brain is asked, so each early return has it ready.
// `rejected` stays empty when there is no brain, and gets one entry when the brain throws or its
// words fail the check.
AgentAnswer VessikAgent::mirrorWords(const MirrorFacts& facts, std::stop_token stop) const {
  const std::string rules = facts.rulesText();
  if (!brain_) return {rules, AdviceSource::rules, {}};
  std::string words;
  try {
    auto brain = brain_;
    // The brain is handed the race's token `s`; the caller's `stop` goes to the race itself,
    // beside the time limit.
    words = raceBrain<std::string>([&](std::stop_token s) { return brain->mirrorWords(facts, s); },
                                   timeouts_.mirror, stop);
  } catch (...) {
    return {rules, AdviceSource::rules, {brainReason(std::current_exception())}};
  }
  // Cleaned before the check, so the text that passes is exactly the text returned.
  const std::string cleaned = facts.cleanWords(words);
  if (auto reason = facts.checkWords(cleaned)) {
    return {rules, AdviceSource::rules, {"mirror: " + *reason}};
  }
  return {cleaned, AdviceSource::model, {}};
}

AgentAnswer VessikAgent::shootWords(const ShootFacts& facts, std::stop_token stop) const {
  const std::string rules = facts.rulesText();
  // Without labels there is no labels sentence to replace, so the brain is not asked and nothing
  // counts as rejected.
  if (!brain_ || facts.labels.empty()) return {rules, AdviceSource::rules, {}};
  std::string words;
  try {
    auto brain = brain_;
    words = raceBrain<std::string>([&](std::stop_token s) { return brain->shootWords(facts, s); },
                                   timeouts_.shoot, stop);
  } catch (...) {
    return {rules, AdviceSource::rules, {brainReason(std::current_exception())}};
  }
  std::string cleaned(trimWhitespace(words));
  // True only for a letter with an upper-case form: "a" passes, while "A" fails the first
  // comparison and "7" the second.
  if (!cleaned.empty() && lowercased(cleaned.substr(0, 1)) == cleaned.substr(0, 1) &&
      uppercased(cleaned.substr(0, 1)) != cleaned.substr(0, 1)) {
    cleaned[0] = uppercased(cleaned.substr(0, 1))[0];
  } else if (!cleaned.empty() && static_cast<unsigned char>(cleaned[0]) >= 0x80) {
    // A non-ASCII first letter: upper-case its whole character.
    std::size_t length = static_cast<unsigned char>(cleaned[0]) >= 0xF0   ? 4
                         : static_cast<unsigned char>(cleaned[0]) >= 0xE0 ? 3
                                                                          : 2;
    // A lead byte of 0xC3, as in "é", gives 2; the cap keeps the length within a string cut off
    // mid-character.
    length = std::min(length, cleaned.size());
    const std::string first = cleaned.substr(0, length);
    if (lowercased(first) == first && uppercased(first) != first) {
      // Rebuilt instead of overwritten in place, since the upper-case form may take a different
      // number of bytes.
      cleaned = uppercased(first) + cleaned.substr(length);
    }
  }
  // Closed before the check, because further sentences may be appended after it.
  if (!cleaned.empty() && !AgentGuard::endsSentence(cleaned)) cleaned += ".";
  if (auto reason = facts.checkWords(cleaned)) {
    return {rules, AdviceSource::rules, {"shoot: " + *reason + ". It said: " + cleaned}};
  }
  std::string text = facts.countsSentence() + " " + cleaned;
  for (const auto& e : facts.extraSentences()) text += " " + e;
  return {text, AdviceSource::model, {}};
}

std::optional<AgentAnswer> VessikAgent::collectionName(const CollectionFacts& facts,
                                                       std::stop_token stop) const {
  if (!brain_) return std::nullopt;
  if (facts.labels.empty() && facts.phrases.empty() && !facts.place) return std::nullopt;
  std::string answer;
  try {
    auto brain = brain_;
    answer =
        raceBrain<std::string>([&](std::stop_token s) { return brain->collectionName(facts, s); },
                               timeouts_.collection, stop);
  } catch (...) {
    // Unlike the other two flows, a failure here leaves no reason behind: the caller just gets no
    // suggestion.
    return std::nullopt;
  }
  const std::string cleaned = CollectionFacts::cleanName(answer);
  if (auto reason = facts.checkName(cleaned)) {
    // Quotes the brain's raw answer, not the cleaned name that was checked.
    return AgentAnswer{
        facts.current, AdviceSource::rules, {"name: " + *reason + ". It said: " + answer}};
  }
  // Compares keys, not spellings, and only after the check, so a name that fails is still reported
  // with its reason.
  if (CollectionFacts::nameKey(cleaned) == CollectionFacts::nameKey(facts.current)) {
    return std::nullopt;
  }
  return AgentAnswer{cleaned, AdviceSource::model, {}};
}

}  // namespace vessik::agent
