#pragma once
// `vessik-app-tool library ...`: the sorted library over a store's recent sorts and fixture
// mounts, and one sorted folder's model. One JSON line per op, plus the dialog, launch and reveal
// lines the actions ask for; nothing is started.

#include <string>
#include <vector>

inline constexpr const char* libraryUsage =
    "       vessik-app-tool library [--store DIR] [--now ISO] [--roots DIR,...] [--mountinfo "
    "FILE]\n"
    "              [--apps DIR] OP...\n"
    "         library ops: sorts | open:PATH[?QUERY] | place | query:TEXT | picks | trips |\n"
    "              kinds | hits | away | cover:PATH | refresh | volumes-changed | forget:PATH |\n"
    "              reads | clock-text:S | in:PATH\n"
    "         folder ops (after in:PATH): title | q:TEXT | visible | click:REL[+shift] |\n"
    "              toggle:ID | check-all | clear | hover:REL | preview | checked-urls | texts |\n"
    "              rename:ID=NAME | export:fcpxml|xmeml[=PATH|cancel] | open-editor | reveal |\n"
    "              share\n";

namespace vessik::app {
/// 0 on success, 1 when an op fails (an {"error"} line), 2 for bad arguments.
int runLibraryCommand(const std::vector<std::string>& args);
}  // namespace vessik::app
