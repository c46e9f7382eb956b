#pragma once
// The flow's observed values as one JSON object, for the developer tools: step, rung, dinging,
// the four counters, toast (null when none), volumeAccess, notifications, focusedRow, asleep,
// forwardTitle and setup (as "setup.json" holds it).

#include "engine/core/json.hpp"

namespace vessik::app {

class OnboardingModel;

json::Value onboardingFields(const OnboardingModel& model);

}  // namespace vessik::app
