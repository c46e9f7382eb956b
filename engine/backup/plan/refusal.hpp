#pragma once
// Engine-internal: how the engine refuses work before it has written anything.

#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/engine_error.hpp"

namespace vessik {

/// Announces the refusal with the error event that carries its code and sentence, then throws it.
/// The event's text must be writable as JSON, so a sentence quoting a name that is not UTF-8 shows
/// U+FFFD in the event; the thrown error keeps the name as it is.
[[noreturn]] void refuse(const EngineError& error, const Emit& emit);

}  // namespace vessik
