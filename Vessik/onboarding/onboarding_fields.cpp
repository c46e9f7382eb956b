/*
 * Copies the flow's current values and the stored setup into one JSON object, reading through the
 * model's public getters and changing nothing.
 */
#include "Vessik/onboarding/onboarding_fields.hpp"

#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/onboarding_model.hpp"

namespace vessik::app {

json::Value onboardingFields(const OnboardingModel& m) {
  json::Value out = json::Value::object();
  out["step"] = std::string(rawValue(m.step()));
  out["rung"] = m.rung();
  out["dinging"] = m.dinging();
  out["jumpTrigger"] = m.jumpTrigger();
  out["tipTrigger"] = m.tipTrigger();
  out["popTrigger"] = m.popTrigger();
  out["bellTrigger"] = m.bellTrigger();
  // An empty string means no toast, so it becomes null here rather than "".
  out["toast"] = m.toast().isEmpty() ? json::Value() : json::Value(m.toast().toStdString());
  out["volumeAccess"] = std::string(rawValue(m.volumeAccess()));
  out["notifications"] = std::string(rawValue(m.notifications()));
  out["focusedRow"] = std::string(rawValue(m.focusedRow()));
  out["asleep"] = m.asleep();
  out["forwardTitle"] = m.forwardTitle().toStdString();
  // Read from the store, since the model keeps no copy of the setup.
  out["setup"] = toJson(m.store().setup());
  return out;
}

}  // namespace vessik::app
