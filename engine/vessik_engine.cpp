#include "engine/vessik_engine.hpp"

#include <algorithm>
#include <stdexcept>

namespace vessik {

VessikEngine::VessikEngine(std::shared_ptr<const VolumeInspector> volumes,
                           std::shared_ptr<const CaptureDateProvider> dates,
                           std::filesystem::path journalDirectory, EngineHooks hooks)
    : volumes_(std::move(volumes)),
      dates_(std::move(dates)),
      journalDirectory_(std::move(journalDirectory)),
      hooks_(std::move(hooks)) {
  if (!volumes_ || !dates_)
    throw std::invalid_argument("VessikEngine needs an inspector and a provider");
}

std::int64_t VessikEngine::internalFloor(std::optional<std::int64_t> totalBytes) {
  if (!totalBytes) return internalFloorCap;
  return std::min(*totalBytes / 10, internalFloorCap);
}

}  // namespace vessik
