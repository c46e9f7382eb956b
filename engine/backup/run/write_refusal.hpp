#pragma once
// What a copy's failed write says of the copy: refused by its drive (the verdict names why) or
// gone. Shared by the run's stages and the app's fill, which tell a user the same reasons.

#include <exception>
#include <optional>

#include "engine/backup/records/run_summary.hpp"

namespace vessik {

/// The error says a name was too long for the drive: the file fails on that copy, which goes on.
bool nameTooLong(const std::exception& error);

/// What a copy's failed write or file making says of the copy, by its error number: refused
/// (read-only, no permission, something in the way, full, or another refusal of the file system)
/// with the system's words, or nullopt when the drive seems to have gone (an I/O error, a device
/// or file gone).
std::optional<CopyRefusal> refusalOf(int copy, int error);
/// The same for a thrown error: a system error by its number, EngineError::notWritable as
/// notWritable, anything else as gone.
std::optional<CopyRefusal> refusalOf(int copy, const std::exception& error);

}  // namespace vessik
