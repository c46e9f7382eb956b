#pragma once
// Each command of vessik-engine lives in its own file and registers itself:
//   const bool registeredHash = vessik::tool::registerCommand("hash", "FILE", runHash);

#include <string>
#include <vector>

namespace vessik::tool {

using Args = std::vector<std::string>;
/// Runs a command with the arguments after its name; returns the exit status.
using CommandFn = int (*)(const Args& args);

bool registerCommand(const char* name, const char* usage, CommandFn run);

/// Prints "usage: vessik-engine <name> <usage>" to stderr and returns 2.
int usageError(const char* name);

}  // namespace vessik::tool
