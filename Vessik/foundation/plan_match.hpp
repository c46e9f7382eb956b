#pragma once
// Which remembered naming plan a mounted card gets, and how sure that choice is. Answers come from
// the run history alone: the card volume, then the camera body, then the camera model.

#include <string>

#include "Vessik/foundation/run_history.hpp"
#include "engine/devices/card_camera.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

struct SavedPlan {
  std::string name;
  std::string prefix;
  std::string folderPattern;
  RunMode mode = RunMode::askFirst;

  static SavedPlan of(const GearRecord& record);
  static SavedPlan of(const CameraRecord& record);

  bool operator==(const SavedPlan&) const = default;
};

struct PlanMatch {
  enum class Kind { known, byModel, confirm, none };  // none is the "new" case

  Kind kind = Kind::none;
  SavedPlan plan;  // meaningful unless kind is none

  static PlanMatch known(SavedPlan plan) { return {Kind::known, std::move(plan)}; }
  static PlanMatch byModel(SavedPlan plan) { return {Kind::byModel, std::move(plan)}; }
  static PlanMatch confirm(SavedPlan plan) { return {Kind::confirm, std::move(plan)}; }
  static PlanMatch fresh() { return {}; }

  bool operator==(const PlanMatch&) const = default;
};

/// "known", "byModel", "confirm" or "new".
std::string_view caseName(PlanMatch::Kind kind);
/// {"known":{"_0":{"folderPattern","mode","name","prefix"}}} or "new".
json::Value toJson(const PlanMatch& match);
json::Value toJson(const SavedPlan& plan);

/// The match for the card mounted as volume, filled by camera. sameModelCards: 1 when the camera
/// has a body key, else the mounted cards whose camera has this camera key, this one included.
/// Reads only the history; linear in its gear and cameras.
PlanMatch planMatch(const RunHistory& history, const MountedVolume& volume,
                    const CardCamera& camera, int sameModelCards);

}  // namespace vessik::app
