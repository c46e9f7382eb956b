/*
 * Picks a plan by going from the strongest evidence to the weakest and stopping at the first level
 * that decides. A matching volume UUID or body key gives a known plan. Only a camera without a
 * body key reaches the model level, where agreement between names and the number of mounted cards
 * choose between byModel and confirm. The rest turns plans and matches into JSON.
 */
#include "Vessik/foundation/plan_match.hpp"

#include <set>

#include "engine/core/text.hpp"

namespace vessik::app {

SavedPlan SavedPlan::of(const GearRecord& r) { return {r.name, r.prefix, r.folderPattern, r.mode}; }
SavedPlan SavedPlan::of(const CameraRecord& r) {
  return {r.name, r.prefix, r.folderPattern, r.mode};
}

std::string_view caseName(PlanMatch::Kind kind) {
  switch (kind) {
    case PlanMatch::Kind::known:
      return "known";
    case PlanMatch::Kind::byModel:
      return "byModel";
    case PlanMatch::Kind::confirm:
      return "confirm";
    case PlanMatch::Kind::none:
      return "new";
  }
  return "new";
}

json::Value toJson(const SavedPlan& plan) {
  json::Value out = json::Value::object();
  out["name"] = plan.name;
  out["prefix"] = plan.prefix;
  out["folderPattern"] = plan.folderPattern;
  out["mode"] = std::string(rawValue(plan.mode));
  return out;
}

json::Value toJson(const PlanMatch& match) {
  if (match.kind == PlanMatch::Kind::none) return "new";
  json::Value payload = json::Value::object();
  payload["_0"] = toJson(match.plan);
  json::Value out = json::Value::object();
  out[std::string(caseName(match.kind))] = std::move(payload);
  return out;
}

PlanMatch planMatch(const RunHistory& history, const MountedVolume& volume,
                    const CardCamera& camera, int sameModelCards) {
  if (volume.uuid) {
    for (const auto& g : history.gear)
      if (g.volumeUUID == *volume.uuid) return PlanMatch::known(SavedPlan::of(g));
  }
  const CameraRecord* modelRecord = nullptr;
  auto cameraRecord = [&](const std::string& key) -> const CameraRecord* {
    for (const auto& c : history.cameras)
      if (c.key == key) return &c;
    return nullptr;
  };

  // A body key settles the answer here. A body with no record gets a fresh match even when its
  // model is remembered, so one body never inherits another's plan.
  if (auto body = camera.bodyKey()) {
    for (const auto& g : history.gear)
      if (g.bodyKey && *g.bodyKey == *body) return PlanMatch::known(SavedPlan::of(g));
    if (const auto* c = cameraRecord(*body)) return PlanMatch::known(SavedPlan::of(*c));
    return PlanMatch::fresh();
  }

  std::string key = camera.cameraKey();
  modelRecord = cameraRecord(key);
  // Names are gathered in lower case, so "Main" and "main" count as one.
  std::set<std::string> names;
  const GearRecord* best = nullptr;
  for (const auto& g : history.gear) {
    // Records tied to a body are skipped: this card's body is unknown, so they cannot speak for
    // it.
    if (!g.modelKey || *g.modelKey != key || g.bodyKey) continue;
    names.insert(lowercased(g.name));
    // Undated records count as the earliest date; only a strictly later date wins.
    if (!best || (g.lastSeen && (!best->lastSeen || *g.lastSeen > *best->lastSeen))) best = &g;
  }
  // The model's own record votes too: gear named "A" and a model record named "B" make two names,
  // which leads to confirm.
  if (modelRecord) names.insert(lowercased(modelRecord->name));

  SavedPlan plan;
  if (best)
    plan = SavedPlan::of(*best);
  else if (modelRecord)
    plan = SavedPlan::of(*modelRecord);
  else
    return PlanMatch::fresh();
  // One name and one mounted card of the model give byModel. With two such cards, or two names,
  // the same plan is only a suggestion to confirm.
  if (names.size() == 1 && sameModelCards < 2) return PlanMatch::byModel(std::move(plan));
  return PlanMatch::confirm(std::move(plan));
}

}  // namespace vessik::app
