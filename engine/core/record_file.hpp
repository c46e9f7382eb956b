#pragma once
// Opening and reading the files the system keeps (indexes, logs, catalogs, journals) where others
// may have put something else at their names: a link, a FIFO, a device, a file of any size.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vessik {

/// Opens the regular file at path to read it, following no link at its name and never waiting:
/// a FIFO or a device there is refused, not opened for reading. Returns the descriptor (the
/// caller closes it), or -1 with errno set: ENOENT (or ENOTDIR) when nothing is there, ELOOP for a
/// link, EISDIR for a folder, EINVAL for any other file that is not a regular one.
int openRecordFile(const std::filesystem::path& path);

/// Reads the whole of a record file of at most largest bytes, opened as openRecordFile opens it.
/// nullopt when it is missing, is no regular file, is larger than largest (read no further), or
/// cannot be read: the callers take it as unreadable, and set it aside before replacing it.
std::optional<std::string> readRecordFile(const std::filesystem::path& path, std::size_t largest);

}  // namespace vessik
