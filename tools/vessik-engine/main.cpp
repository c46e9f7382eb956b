// vessik-engine: a developer tool for exercising the engine by hand. Not a user feature.

#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include "engine/core/open_files.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/user_locale.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {
// The usage pointer is stored as it is, so the text given to registerCommand must live as long as
// the table; string literals do.
struct Command {
  const char* usage;
  CommandFn run;
};
// Built on first use, because commands register while namespace-scope constants are initialised,
// in an order across files that is not fixed.
std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}
}  // namespace

// The result is there so that a namespace-scope constant can make the call before main. A name
// registered twice keeps the later entry.
bool registerCommand(const char* name, const char* usage, CommandFn run) {
  commands()[name] = Command{usage, run};
  return true;
}

int usageError(const char* name) {
  auto it = commands().find(name);
  std::fprintf(stderr, "usage: vessik-engine %s %s\n", name,
               it == commands().end() ? "" : it->second.usage);
  return 2;
}

}  // namespace vessik::tool

namespace {

int runCommand(int argc, char** argv) {
  using namespace vessik::tool;
  // The count is tested before argv[1] is read, and find is used because operator[] would add an
  // unknown name to the table.
  if (argc < 2 || commands().find(argv[1]) == commands().end()) {
    std::fprintf(stderr, "usage: vessik-engine <command> [arguments]\ncommands:\n");
    for (const auto& [name, command] : commands()) {
      std::fprintf(stderr, "  %s %s\n", name.c_str(), command.usage);
    }
    return 2;
  }
  Args args(argv + 2, argv + argc);
  try {
    return commands()[argv[1]].run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vessik-engine: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  vessik::raiseOpenFileLimit();
  vessik::followUserLocale();
  return vessik::leaveProcess(runCommand(argc, argv));
}
