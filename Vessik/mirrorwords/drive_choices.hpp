#pragma once
// The places a mirror can compare: the saved copies whose drive is here (or folders on this
// computer), then every candidate drive not already offered at its root.

#include <vector>

#include "Vessik/foundation/run_history.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

/// copies in order: one on a volume (by UUID) is offered at the volume's mount point joined
/// with its path when volumes lists that UUID, and left out otherwise; one without a UUID is
/// offered at its path whether or not the folder exists. Then each of drives whose mount point is
/// not already offered. A saved path that would leave its volume is refused (left out).
std::vector<CopyTarget> driveChoices(const std::vector<SavedCopy>& copies,
                                     const std::vector<MountedVolume>& volumes,
                                     const std::vector<MountedVolume>& drives);

}  // namespace vessik::app
