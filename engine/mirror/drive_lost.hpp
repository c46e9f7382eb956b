#pragma once
// The words a mirror or a fill ends with when a drive it holds goes in the middle of the job: the
// drive by the name the user knows, that nothing was lost, and what to do. The error keeps the
// code a drive missing at the start has, which callers act on.

#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/engine_error.hpp"

namespace vessik {

/// sourceMissing naming drive's root, with "<label> went missing mid-mirror. Plug it back in and
/// copy again; nothing was lost."
EngineError mirrorDriveLost(const Destination& drive);

/// noDestinations, with "<label> went missing mid-copy. Plug it back in and copy again; nothing
/// was lost."
EngineError fillCopyLost(const Destination& to);

}  // namespace vessik
