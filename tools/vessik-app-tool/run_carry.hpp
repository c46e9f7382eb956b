#pragma once
// The carry's side of `vessik-app-tool run`: the user's actions during and after a run, and the
// engine's fault hooks for trying failures with the real engine.

#include <string>
#include <vector>

#include "engine/backup/records/engine_hooks.hpp"

namespace vessik::app {
class RunModel;
}

namespace vessik::app::tool {

/// Does what the button of the run named verb does: pause, resume, stop, eject, try-again,
/// carry-again, plan-again, leave, fill, turn-on-autopilot, second-copy-later. Returns false for
/// any other verb; throws std::invalid_argument when the verb takes no argument and one is given.
bool carryAction(RunModel& model, const std::string& verb, const std::string& arg);

/// The hooks of `vessik-engine run`'s --corrupt-write REL:COPY[:ATTEMPT] (damage the read-back of
/// REL on COPY, every attempt or one) and --pull-drive REL:COPY (fail the writes of REL to COPY as
/// if the drive were pulled); no hook for an empty list. Throws std::invalid_argument for a value
/// of another shape.
EngineHooks faultHooks(const std::vector<std::string>& corruptWrites,
                       const std::vector<std::string>& pulledDrives);

/// hooks, and the hook of --quit-in REL: once the first chunk of REL is written, the tool quits
/// as the app's Quit does, and the run waits right there, in the middle of REL, until the tool
/// has begun to leave. Nothing added for an empty rel.
EngineHooks quitInHooks(EngineHooks hooks, const std::string& rel);

}  // namespace vessik::app::tool
