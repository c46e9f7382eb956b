#pragma once
// The facts the assistant is given about one side of a comparison.

#include "assistant/mirror_facts.hpp"
#include "engine/mirror/mirror_plan.hpp"

namespace vessik::app {

/// Drive 1 (plan.a, the A lists) or any other number for drive 2: its name, totals, what it
/// lacks, the first five folders of what it lacks (and the count of them all) and the names of
/// the items left alone without the system folders, each without its extension.
agent::MirrorFacts::Drive driveFacts(int drive, const MirrorPlan& plan);

/// Both drives, drive 1 first.
agent::MirrorFacts mirrorFacts(const MirrorPlan& plan);

}  // namespace vessik::app
