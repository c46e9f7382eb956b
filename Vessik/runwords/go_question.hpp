#pragma once
// The last card before a carry: what will be carried, where, how it is filed and checked.

#include "Vessik/runwords/plan_questions.hpp"

namespace vessik::app {

/// The go question for the report; items are always empty.
PlanApproval goQuestion(const RunView& view, const PlanReport& report);

}  // namespace vessik::app
