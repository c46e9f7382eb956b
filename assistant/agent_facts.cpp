#include "assistant/agent_facts.hpp"

namespace vessik::agent {

json::Value toJson(const AgentFacts::Copy& copy) {
  json::Value out = json::Value::object();
  out["number"] = copy.number;
  out["label"] = copy.label;
  out["pluggedIn"] = copy.pluggedIn;
  if (copy.freeBytes) out["freeBytes"] = *copy.freeBytes;
  return out;
}

json::Value toJson(const AgentFacts::Drift& drift) {
  json::Value out = json::Value::object();
  out["from"] = drift.from;
  out["to"] = drift.to;
  out["missing"] = drift.missing;
  return out;
}

json::Value toJson(const AgentFacts& facts, json::DateStyle style) {
  json::Value out = json::Value::object();
  out["cameraName"] = facts.cameraName;
  out["cameraMake"] = facts.cameraMake;
  out["media"] = facts.media;
  out["wouldCopy"] = facts.wouldCopy;
  out["alreadySafe"] = facts.alreadySafe;
  out["helpers"] = facts.helpers;
  out["bytes"] = facts.bytes;
  if (facts.firstCapture) out["firstCapture"] = json::dateValue(*facts.firstCapture, style);
  if (facts.lastCapture) out["lastCapture"] = json::dateValue(*facts.lastCapture, style);
  out["copies"] = json::arrayOf(facts.copies, [](const auto& c) { return toJson(c); });
  out["clipGaps"] = json::arrayOf(facts.clipGaps, [](const auto& g) { return toJson(g); });
  if (facts.drift) out["drift"] = toJson(*facts.drift);
  if (facts.verdict) out["verdict"] = toJson(*facts.verdict);
  out["failed"] = json::arrayOf(facts.failed, [](const auto& f) { return toJson(f); });
  out["cleanStreak"] = facts.cleanStreak;
  out["autopilot"] = facts.autopilot;
  out["remembered"] = facts.remembered;
  out["undated"] = json::arrayOf(facts.undated, [](const auto& u) { return json::Value(u); });
  out["footage"] = facts.footage;
  out["phone"] = facts.phone;
  if (facts.place) out["place"] = *facts.place;
  return out;
}

AgentFacts::Copy agentCopyFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  AgentFacts::Copy copy;
  copy.number = o.int64("number");
  copy.label = o.string("label");
  copy.pluggedIn = o.boolean("pluggedIn");
  copy.freeBytes = o.optInt64("freeBytes");
  return copy;
}

AgentFacts::Drift agentDriftFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  return AgentFacts::Drift{o.int64("from"), o.int64("to"), o.int64("missing")};
}

AgentFacts agentFactsFromJson(const json::Value& value, json::DateStyle style,
                              const json::Path& path) {
  json::Object o(value, path);
  AgentFacts f;
  f.cameraName = o.string("cameraName");
  f.cameraMake = o.string("cameraMake");
  f.media = o.int64("media");
  f.wouldCopy = o.int64("wouldCopy");
  f.alreadySafe = o.int64("alreadySafe");
  f.helpers = o.int64("helpers");
  f.bytes = o.int64("bytes");
  f.firstCapture = o.optDate("firstCapture", style);
  f.lastCapture = o.optDate("lastCapture", style);
  f.copies = o.array<AgentFacts::Copy>("copies", agentCopyFromJson);
  f.clipGaps = o.array<ClipGap>("clipGaps", [](const json::Value& v, const json::Path& p) {
    return clipGapFromJson(v, p);
  });
  if (const json::Value* d = o.optional("drift")) f.drift = agentDriftFromJson(*d, o.pathTo("drift"));
  if (const json::Value* v = o.optional("verdict")) {
    f.verdict = runVerdictFromJson(*v, o.pathTo("verdict"));
  }
  f.failed = o.array<FailedFile>("failed", [](const json::Value& v, const json::Path& p) {
    return failedFileFromJson(v, p);
  });
  f.cleanStreak = o.int64("cleanStreak");
  f.autopilot = o.boolean("autopilot");
  f.remembered = o.boolean("remembered");
  f.undated = o.strings("undated");
  f.footage = o.string("footage");
  f.phone = o.boolean("phone");
  f.place = o.optString("place");
  return f;
}

}  // namespace vessik::agent
