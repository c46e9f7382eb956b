#pragma once
// The live sentence the desk shows while a card or phone is read, copied and counted again,
// with the kind of sentence it is ("reading", "count", "retry2", ...). A new kind replaces the
// shown line at once; the same kind only after a while (the run model's throttle).

#include <optional>
#include <string>
#include <vector>

#include "Vessik/runwords/run_state.hpp"
#include "engine/core/lock_wait.hpp"

namespace vessik::app {

struct ProgressText {
  std::string kind;
  std::string line;
  bool operator==(const ProgressText&) const = default;
};

/// None in the idle, plan, done and blocked stages.
std::optional<ProgressText> progressText(const RunState& state);
/// progressText's kind alone, without building its line.
std::optional<std::string> progressKind(const RunState& state);

/// The wait as the progress line names it: the card's name when the wait is for the card itself
/// (another run of it holds it), else the label of the copy target holding the file written (the
/// folder's name when none does); and the holder: "another of my jobs" for this process,
/// "<program> (process <pid>)", "process <pid>", or "another program" when it cannot be told.
WriterWait writerWaitOf(const LockWait& wait, const std::vector<CopyTarget>& targets, int ownPid,
                        const std::optional<MountedVolume>& card = std::nullopt);

/// "Waiting for vessik-engine (process 4242) to finish writing to T7. I'll go on as soon as it's
/// done.", "… to finish copying EOS_DIGITAL. …" for the card.
std::string writerWaitLine(const WriterWait& wait);
/// The line's first sentence, for a status: "Waiting for the mirror to finish writing to T7."
std::string writerWaitStatus(const WriterWait& wait);

}  // namespace vessik::app
