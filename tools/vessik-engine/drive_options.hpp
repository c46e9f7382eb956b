#pragma once
// What the commands working on two drives or backup copies share (mirror-plan, mirror, parity,
// fill): naming a drive by its folder, the journal folder and the engine they run on.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/backup/records/destination.hpp"
#include "engine/vessik_engine.hpp"
#include "engine/core/json.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

/// A drive named by its folder: the absolute, lexically normal path (a trailing "/" dropped),
/// labelled by the folder's name.
Destination driveArgument(int copy, const std::string& folder);

/// --journal DIR, else the default journal folder: $XDG_STATE_HOME/vessik/Journal when that is an
/// absolute path, else ~/.local/state/vessik/Journal.
std::filesystem::path journalFolder(const Options& options);

/// --chunk BYTES (at least 1), else 8 MiB. Throws std::invalid_argument for anything else.
std::int64_t chunkSize(const Options& options);

/// An engine over the system's volume inspector and a provider that reads no embedded dates.
std::shared_ptr<VessikEngine> driveEngine(const std::filesystem::path& journal);

/// A result as one compact JSON line on standard output, flushed.
void printResult(const json::Value& value);

}  // namespace vessik::tool
