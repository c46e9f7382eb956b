/*
 * Works on a copy of the plan and strips each drive's placed files from that drive's lists, so the
 * caller's plan stays whole.
 */
#include "Vessik/mirrorwords/plan_left.hpp"

#include <algorithm>

namespace vessik::app {

namespace {

// Paths in placed that match no entry change nothing, and the entries kept stay in order.
void dropPlaced(std::vector<MirrorFile>& missing, std::vector<std::string>& clashes,
                const std::set<std::string>& placed) {
  if (placed.empty()) return;
  std::erase_if(missing, [&](const MirrorFile& file) { return placed.count(file.path) > 0; });
  std::erase_if(clashes, [&](const std::string& path) { return placed.count(path) > 0; });
}

}  // namespace

MirrorPlan planLeft(const MirrorPlan& plan, const std::set<std::string>& placedOnA,
                    const std::set<std::string>& placedOnB) {
  MirrorPlan left = plan;
  dropPlaced(left.missingOnA, left.clashesOnA, placedOnA);
  dropPlaced(left.missingOnB, left.clashesOnB, placedOnB);
  return left;
}

}  // namespace vessik::app
