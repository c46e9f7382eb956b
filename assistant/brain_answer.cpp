/*
 * Turns the text of a model's advice reply into a BrainAnswer and reduces that to an AgentOutput.
 * The two codecs name the JSON keys, and brainAnswerFromJson decodes through them. read gives it
 * the whole text first and the brace span second; output then works on an answer whose shape has
 * been checked, trimming texts and mapping tool names.
 */
#include "assistant/brain_answer.hpp"

#include "assistant/brain.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/text.hpp"

namespace vessik {

template <>
inline constexpr auto json::codec<agent::BrainAnswer::Suggestion> =
    json::record(json::field("tool", &agent::BrainAnswer::Suggestion::tool),
                 json::field("label", &agent::BrainAnswer::Suggestion::label));

template <>
inline constexpr auto json::codec<agent::BrainAnswer> =
    json::record(json::field("whyLine", &agent::BrainAnswer::whyLine),
                 json::field("tag", &agent::BrainAnswer::tag),
                 json::field("explanation", &agent::BrainAnswer::explanation),
                 json::field("receiptSummary", &agent::BrainAnswer::receiptSummary),
                 json::field("suggestions", &agent::BrainAnswer::suggestions));

namespace agent {

BrainAnswer brainAnswerFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<BrainAnswer>(value, path);
}

BrainAnswer BrainAnswer::read(std::string_view reply) {
  try {
    return brainAnswerFromJson(json::parse(reply));
  } catch (const json::DecodeError&) {
    // Models wrap the object in words or a fenced block: try the brace span.
  }
  const auto open = reply.find('{');
  const auto close = reply.rfind('}');
  // The last test catches text such as "} {", where open is 2 and close is 0: the length would
  // wrap round and substr would hand "{" to the parser, giving a DecodeError instead of
  // unreadable.
  if (open == std::string_view::npos || close == std::string_view::npos || open >= close) {
    throw BrainError(BrainError::Code::unreadable);
  }
  return brainAnswerFromJson(json::parse(reply.substr(open, close - open + 1)));
}

AgentOutput BrainAnswer::output(const BrainAnswer& answer) {
  auto clean = [](const std::optional<std::string>& text) -> std::optional<std::string> {
    if (!text) return std::nullopt;
    std::string trimmed(trimWhitespace(*text));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  };
  AgentOutput out;
  out.whyLine = clean(answer.whyLine);
  out.tag = clean(answer.tag);
  out.explanation = clean(answer.explanation);
  out.receiptSummary = clean(answer.receiptSummary);
  if (answer.suggestions) {
    for (const auto& s : *answer.suggestions) {
      // An unknown tool name costs its own entry and nothing else; labels pass through untrimmed.
      if (auto tool = agentToolFromRaw(s.tool)) out.suggestions.push_back({*tool, s.label});
    }
  }
  return out;
}

}  // namespace agent
}  // namespace vessik
