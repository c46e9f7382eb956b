#pragma once
// What is still to copy after a mirror that ended early: the plan without the files it already
// placed, so copying again carries each file once.

#include <set>
#include <string>

#include "engine/mirror/mirror_plan.hpp"

namespace vessik::app {

/// plan without the missing files (and their clashes) whose source paths are in placedOnA (copy
/// 1 received them) or placedOnB (copy 2). Counts, totals and skips stay as they were.
MirrorPlan planLeft(const MirrorPlan& plan, const std::set<std::string>& placedOnA,
                    const std::set<std::string>& placedOnB);

}  // namespace vessik::app
