#pragma once
// The plan column's first lines: the headline, the caption under it, the folders the files land
// in, a preview of the folder path for each layout, and the layouts offered.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/runwords/hand_back_words.hpp"
#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

/// What stopped the plan before it stood (a copy on the card, a copy that cannot be written, the
/// card gone) and what to do about it; none while a plan is read, once one stands, or past the
/// plan. Without it such a run would read the card for ever on screen.
std::optional<WordPair> planProblem(const RunState& state);

std::string planSummary(const RunView& view);
/// May be empty.
std::string planCaption(const RunView& view);

struct LandingFolders {
  std::vector<std::pair<std::string, int>> folders;  // at most two: (folder, files), most first
  int more = 0;                                      // folders beyond those
  bool operator==(const LandingFolders&) const = default;
};
LandingFolders landingFolders(const RunView& view);

/// The folder path the plan's first date would go to under this layout, in the current month
/// style, with the shoot name, camera and main place ("2024/2024-08-August").
std::string filedExample(const RunView& view, FolderLayout layout);
/// month, day, dayTag, custom, place; a card adds asShot.
std::vector<FolderLayout> layoutChoices(const RunView& view);

/// The camera profile's name: the camera name, or "Camera" when it is empty.
std::string profileName(const RunState& state);
/// True for a phone filed by place while its places are still being read.
bool waitingForPlaces(const RunState& state);

}  // namespace vessik::app
