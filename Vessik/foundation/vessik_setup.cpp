/*
 * Turns the user's choices into JSON and back, and supplies the name to show when none was typed.
 * Writing stores every field, with the brain as its case name and the look and tone through their
 * own converters. Reading starts from a default VessikSetup and overwrites just the fields whose
 * keys are there, so a partial document still loads with defaults in the gaps.
 */
#include "Vessik/foundation/vessik_setup.hpp"

#include "engine/core/text.hpp"

namespace vessik::app {

std::string_view rawValue(BrainChoice value) {
  switch (value) {
    case BrainChoice::apple:
      return "apple";
    case BrainChoice::ollama:
      return "ollama";
    case BrainChoice::rules:
      return "rules";
  }
  return "rules";
}

std::optional<BrainChoice> brainNamed(std::string_view text) {
  for (BrainChoice c : {BrainChoice::apple, BrainChoice::ollama, BrainChoice::rules})
    if (rawValue(c) == text) return c;
  return std::nullopt;
}

std::string VessikSetup::displayName() const {
  std::string trimmed(trimWhitespace(name));
  return trimmed.empty() ? std::string("Vessik") : trimmed;
}

json::Value toJson(const VessikSetup& setup) {
  json::Value out = json::Value::object();
  out["onboarded"] = setup.onboarded;
  out["name"] = setup.name;
  out["look"] = toJson(setup.look);
  out["tone"] = toJson(setup.tone);
  out["cameras"] = setup.cameras;
  out["brain"] = std::string(rawValue(setup.brain));
  out["libraryNotes"] = setup.libraryNotes;
  return out;
}

VessikSetup vessikSetupFromJson(const json::Value& value) {
  json::Object object(value);
  VessikSetup setup;
  if (auto v = object.optBoolean("onboarded")) setup.onboarded = *v;
  if (auto v = object.optString("name")) setup.name = *v;
  // A look that is present must be whole: its converter wants all four keys, so a partial look
  // fails the read instead of being mixed with the default parts.
  if (const auto* v = object.optional("look")) setup.look = vessikLookFromJson(*v, {"look"});
  if (const auto* v = object.optional("tone")) setup.tone = vessikToneFromJson(*v, {"tone"});
  if (object.has("cameras")) setup.cameras = object.strings("cameras");
  if (auto v = object.optString("brain")) {
    auto brain = brainNamed(*v);
    if (!brain)
      json::throwCorrupted({"brain"},
                           "Cannot initialize BrainChoice from invalid String value " + *v);
    setup.brain = *brain;
  }
  if (auto v = object.optBoolean("libraryNotes")) setup.libraryNotes = *v;
  return setup;
}

}  // namespace vessik::app
