#pragma once
// What both model brains send a model: the fixed instructions, the prompts built from a request's
// facts, and the JSON schemas of the wanted answers. Pure; English whatever the user's locale.

#include <optional>
#include <string>
#include <vector>

#include "assistant/agent_facts.hpp"
#include "assistant/agent_records.hpp"
#include "engine/core/json.hpp"

namespace vessik::agent {

namespace BrainPrompt {

/// The assistant's voice and rules: eight lines, no final line feed.
const std::string& instructions();
/// The facts as pretty JSON (sorted keys, ISO 8601 dates, "/" escaped); "{}" when they cannot be
/// written.
std::string factsJSON(const AgentFacts& facts);
/// The description of a tool in the task prompt.
std::string toolDescription(AgentTool tool);
std::string task(const AgentFacts& facts, AgentTask task);
std::string question(const std::string& question, const AgentFacts& facts,
                     const std::vector<std::string>& notes);
std::string reply(const std::string& reply, const std::string& question,
                  const std::vector<std::string>& options);
std::string camera(const std::optional<std::string>& make, const std::string& model,
                   const std::string& brand);
/// The first `count` characters (grapheme clusters) of text.
std::string prefixCharacters(const std::string& text, std::size_t count);

}  // namespace BrainPrompt

namespace BrainSchema {

json::Value task(const AgentFacts& facts, AgentTask task);
/// {"type":"object","properties":{"name":{"type":"string"}},"required":["name"]}
const json::Value& name();
/// The same with "answer".
const json::Value& answer();
/// "choice" (integer, required) and "reply" (string).
const json::Value& reply();

}  // namespace BrainSchema

}  // namespace vessik::agent
