/*
 * Turns AgentFacts and its nested values into JSON and back. One codec per type serves both
 * directions, so the keys read and the keys written can't drift apart. Clip gaps, the verdict and
 * failed files have their own JSON functions, which the codec of AgentFacts reaches through small
 * adapters. The public functions at the end just hand the value, the date style and the path to
 * json::encode and json::decode.
 */
#include "assistant/agent_facts.hpp"

#include "engine/core/json_fields.hpp"

namespace vessik {

// An explicit specialization must be declared before the first use that would instantiate it, so
// this codec and the one for Drift stay above the codec of AgentFacts.
template <>
inline constexpr auto json::codec<agent::AgentFacts::Copy> =
    json::record(json::field("number", &agent::AgentFacts::Copy::number),
                 json::field("label", &agent::AgentFacts::Copy::label),
                 json::field("pluggedIn", &agent::AgentFacts::Copy::pluggedIn),
                 json::field("freeBytes", &agent::AgentFacts::Copy::freeBytes));

template <>
inline constexpr auto json::codec<agent::AgentFacts::Drift> =
    json::record(json::field("from", &agent::AgentFacts::Drift::from),
                 json::field("to", &agent::AgentFacts::Drift::to),
                 json::field("missing", &agent::AgentFacts::Drift::missing));

namespace {
// toJson serves several types, so its bare name would not tell json::via which one is meant; each
// adapter fixes one. The decoders pass the path on, so that an error keeps its place within the
// whole value.
json::Value encodeGap(const ClipGap& gap) { return toJson(gap); }
ClipGap decodeGap(const json::Value& v, const json::Path& p) { return clipGapFromJson(v, p); }
json::Value encodeVerdict(const RunVerdict& verdict) { return toJson(verdict); }
RunVerdict decodeVerdict(const json::Value& v, const json::Path& p) {
  return runVerdictFromJson(v, p);
}
json::Value encodeFailed(const FailedFile& file) { return toJson(file); }
FailedFile decodeFailed(const json::Value& v, const json::Path& p) {
  return failedFileFromJson(v, p);
}
}  // namespace

// The lambda is called at once and only makes room for the alias F; the codec is still a
// compile-time constant. Renaming a key here makes JSON written earlier unreadable where that key
// is required.
template <>
inline constexpr auto json::codec<agent::AgentFacts> = [] {
  using F = agent::AgentFacts;
  return json::record(
      json::field("cameraName", &F::cameraName), json::field("cameraMake", &F::cameraMake),
      json::field("media", &F::media), json::field("wouldCopy", &F::wouldCopy),
      json::field("alreadySafe", &F::alreadySafe), json::field("helpers", &F::helpers),
      json::field("bytes", &F::bytes), json::field("firstCapture", &F::firstCapture),
      json::field("lastCapture", &F::lastCapture), json::field("copies", &F::copies),
      json::field("clipGaps", &F::clipGaps, json::listOf(json::via(encodeGap, decodeGap))),
      json::field("drift", &F::drift),
      json::field("verdict", &F::verdict, json::via(encodeVerdict, decodeVerdict)),
      json::field("failed", &F::failed, json::listOf(json::via(encodeFailed, decodeFailed))),
      json::field("cleanStreak", &F::cleanStreak), json::field("autopilot", &F::autopilot),
      json::field("remembered", &F::remembered), json::field("undated", &F::undated),
      json::field("footage", &F::footage), json::field("phone", &F::phone),
      json::field("place", &F::place), json::field("planned", &F::planned));
}();

namespace agent {

json::Value toJson(const AgentFacts::Copy& copy) { return json::encode(copy); }
json::Value toJson(const AgentFacts::Drift& drift) { return json::encode(drift); }
// Copy and Drift hold no dates, so the facts alone take a style. Reading has to use the style the
// value was written with.
json::Value toJson(const AgentFacts& facts, json::DateStyle style) {
  return json::encode(facts, style);
}

AgentFacts::Copy agentCopyFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<AgentFacts::Copy>(value, path);
}
AgentFacts::Drift agentDriftFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<AgentFacts::Drift>(value, path);
}
AgentFacts agentFactsFromJson(const json::Value& value, json::DateStyle style,
                              const json::Path& path) {
  return json::decode<AgentFacts>(value, path, style);
}

}  // namespace agent
}  // namespace vessik
