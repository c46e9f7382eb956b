/*
 * Builds the engine's context from the caller's arguments, refusing to exist without an inspector
 * and a provider.
 */
#include "engine/vessik_engine.hpp"

#include <stdexcept>

namespace vessik {

VessikEngine::VessikEngine(std::shared_ptr<const VolumeInspector> volumes,
                           std::shared_ptr<const CaptureDateProvider> dates,
                           std::filesystem::path journalDirectory, EngineHooks hooks)
    : context_{std::move(volumes), std::move(dates), std::move(journalDirectory),
               std::move(hooks)} {
  // Tests the stored pointers, because the parameters have been moved from by now.
  if (!context_.volumes || !context_.dates)
    throw std::invalid_argument("VessikEngine needs an inspector and a provider");
}

}  // namespace vessik
