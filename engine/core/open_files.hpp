#pragma once
// The number of files this process may have open at once: raised as far as the system lets every
// program of ours start, read by a job when it starts so that the handles it holds stay within it,
// and told apart from a drive's or a card's own failures when it is reached anyway.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

namespace vessik {

/// Raises the soft limit on open files to the hard limit (to the system's ceiling when the hard
/// limit is unbounded). Every main calls it first. Returns the soft limit in force afterwards.
/// Never fails: a refusal leaves the limit as it was.
std::size_t raiseOpenFileLimit();

/// The soft limit on open files now; a large number when it is unbounded.
std::size_t openFileLimit();

/// Whether an error number says this computer ran out of file handles (the process's limit or the
/// system's table), which is no fault of the file or the drive being opened.
bool isOpenFileLimit(int error);
/// The same for a thrown error: the number of a system or file-system error that says so.
std::optional<int> openFileLimitIn(const std::exception& error);

/// The error a job ends with when this computer has no file handle left for what it opens: the
/// system's number and words, naming the file and saying whose limit it is.
std::system_error openFileLimitError(int error, const std::string& what);

}  // namespace vessik
