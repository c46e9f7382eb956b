#pragma once
// The words a comparison, a mirror or a fill ends with when a drive it holds is gone: the
// drive by the name the user knows, that nothing was lost, and what to do. The error keeps the
// code a drive missing at the start has, which callers act on.

#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/engine_error.hpp"

namespace vessik {

/// sourceMissing naming drive's root, with "<label> isn't plugged in. Plug it back in and compare
/// again; nothing was lost.": a drive missing when a comparison starts.
EngineError compareDriveMissing(const Destination& drive);

/// sourceMissing naming drive's root, with "<label> went missing mid-mirror. Plug it back in and
/// copy again; nothing was lost."
EngineError mirrorDriveLost(const Destination& drive);

/// noDestinations, with "<label> went missing mid-copy. Plug it back in and copy again; nothing
/// was lost."
EngineError fillCopyLost(const Destination& to);

/// sourceMissing naming from's root, with "<label> went missing mid-copy. Plug it back in and
/// copy again; nothing was lost."
EngineError fillSourceLost(const Destination& from);

}  // namespace vessik
