/*
 * Condenses a comparison into the facts for the assistant. driveFacts picks the A or B half of the
 * plan by the drive number and must take every figure from that same half; mirrorFacts calls it
 * once for each drive.
 */
#include "Vessik/mirrorwords/drive_facts.hpp"

#include <filesystem>

#include "Vessik/mirrorwords/mirror_words.hpp"

namespace vessik::app {

agent::MirrorFacts::Drive driveFacts(int drive, const MirrorPlan& plan) {
  const bool first = drive == 1;
  const auto folders = plan.missingFolders(first ? 1 : 2);
  std::vector<agent::MirrorFacts::Folder> listed;
  // Names at most five folders, while the full count goes in as the last argument: of 12 folders,
  // five are listed and 12 is passed.
  for (std::size_t i = 0; i < folders.size() && i < 5; ++i)
    listed.push_back({folders[i].folder, folders[i].files, folders[i].bytes});
  std::vector<std::string> leftAlone;
  for (const MirrorSkip& skip : leftAloneSkips(first ? plan.skippedOnA : plan.skippedOnB)) {
    // An app library is named without its package extension ("Photos Library").
    leftAlone.push_back(std::filesystem::path(skip.path).filename().stem().string());
  }
  // Bound by reference, so the plan's file list is not copied just to be counted.
  const auto& missing = first ? plan.missingOnA : plan.missingOnB;
  return agent::MirrorFacts::Drive(
      first ? plan.a.label : plan.b.label, first ? plan.filesOnA : plan.filesOnB,
      first ? plan.bytesOnA : plan.bytesOnB, static_cast<int>(missing.size()),
      first ? plan.bytesMissingOnA() : plan.bytesMissingOnB(), std::move(listed),
      std::move(leftAlone), static_cast<int>(folders.size()));
}

agent::MirrorFacts mirrorFacts(const MirrorPlan& plan) {
  return agent::MirrorFacts{{driveFacts(1, plan), driveFacts(2, plan)}};
}

}  // namespace vessik::app
