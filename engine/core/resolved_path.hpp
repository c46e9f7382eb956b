#pragma once
// Where an open file lies, every link on its way resolved, as the system tells.

#include <string>
#include <string_view>

namespace vessik {

/// The path of the open file fd as the system resolved it (through /proc/self/fd); empty when it
/// cannot be told. Never fails.
std::string resolvedPathOf(int fd);

/// Whether path (resolved) is root (resolved) or lies below it. False for an empty path or root.
bool liesWithin(std::string_view path, std::string_view root);

/// Whether the open file fd lies within root (resolved); true for an empty root (nothing to check).
bool openedWithin(int fd, std::string_view root);

}  // namespace vessik
