#pragma once
// `vessik-app-tool tidy`: the Tidier as start-up makes it, over the real engine, driven by a list
// of actions; prints what changes as JSON lines.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* tidyUsage =
    "       vessik-app-tool tidy [--store DIR] [--active] [--lockstep] [--hold KIND]...\n"
    "            [--saved-prefixes JSON] [--place-names JSON] [--plan-moves] [--watch NAME]...\n"
    "            ACTION...\n"
    "         actions (ACTION@N: once the running job sent N reports): checkin:DIR |\n"
    "              choose:DIR | target:DIR | set:NAME=JSON | prefix:CAMERA=TEXT | carry |\n"
    "              pause | resume | stop | undo | start-over | release:KIND |\n"
    "              refine:ROOT[=FOLDER] | refine-folder:PATH | refine-split:SPLIT |\n"
    "              refine-apply | refine-undo | refine-close\n"
    "         kinds: scan | plan | carry | undo | refine-scan | refine-apply | refine-undo\n";

inline constexpr const char* tidyStateUsage =
    "       vessik-app-tool tidy-state FIXTURE NAME...\n"
    "         FIXTURE: the Tidier's fields as JSON text or a file; one {NAME: value} line each\n";

namespace vessik::app {
/// 0 when every name was printed; 1 on a bad fixture or name (an {"error"} line); 2 without a
/// fixture.
int runTidyState(const std::vector<std::string>& args);
/// 0 when every action ran; 1 on a bad action (an {"error"} line); 2 for a usage error.
int runTidy(const std::vector<std::string>& args, QCoreApplication& app);
}  // namespace vessik::app
