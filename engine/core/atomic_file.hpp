#pragma once
// Whole-file writes that a reader sees as the old file or the new one, never a part.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vessik {

/// Writes bytes to a temporary file beside target, syncs it, renames it over target and syncs the
/// folder. Creates missing folders. Throws std::filesystem::filesystem_error (or std::system_error)
/// on failure: any old target is then untouched, except when only the folder's sync after the
/// rename failed (the new file stands, but may not survive a power cut).
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);
/// Takes the bytes to write, piece by piece.
using ByteSink = std::function<void(std::string_view bytes)>;
/// The same for a file made piece by piece, so that a large one is never held whole: produce hands
/// each piece to the sink in order. What produce throws is thrown again once the temporary file is
/// removed; the old target is then untouched.
void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<void(const ByteSink&)>& produce);

/// A new temporary file for the next version of target: ".<name>.tmp-XXXXXX" beside it, open
/// for writing (fd) and locked as its writer's for as long as lock stays open, so that
/// removeStaleTemporaries never takes it. Close fd when written; close lock only once the file was
/// renamed over target or removed. Throws std::filesystem::filesystem_error.
struct TemporaryFile {
  int fd = -1;
  int lock = -1;
  std::filesystem::path path;
};
TemporaryFile createTemporaryBeside(const std::filesystem::path& target);

/// Removes from folder the temporary files of writers that died before their rename
/// (".<name>.tmp-XXXXXX" for every name whose(name) accepts); one whose writer still lives is
/// locked and stays, and no other file is touched. Never fails.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            const std::function<bool(std::string_view name)>& whose);

/// Reads a whole regular file of the system's or the app's own (a link at its name is followed;
/// a FIFO or device there is refused, never waited on); nullopt when it cannot be read. Files on
/// drives and cards, and others someone else may have placed, are read by readRecordFile.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

/// Moves a file that could not be read out of the way before it is replaced:
/// "<name>.unreadable-<yyyyMMdd-HHmmss>" (local time) beside it, with a log line. Returns the new
/// path, or nullopt when the move failed (also logged).
std::optional<std::filesystem::path> moveAsideUnreadable(const std::filesystem::path& path);

}  // namespace vessik
