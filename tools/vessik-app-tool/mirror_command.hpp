#pragma once
// `vessik-app-tool mirror`: the mirror model over fixture drives, with the real engine or
// replayed comparisons and mirrors, doing the given actions and printing what changes as JSON
// lines.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* mirrorUsage =
    "       vessik-app-tool mirror [--drive LABEL=DIR[@UUID]]... [--store DIR]\n"
    "            [--free LABEL=BYTES|none]... [--total LABEL=BYTES|none]...\n"
    "            [--carrier LABEL=NAME] [--brain WORDS | --brain-fails TEXT] [--active]\n"
    "            [--hidden] [--trace] [--replay-compare FILE] [--replay-mirror FILE]\n"
    "            [--do [+S:]ACTION]...\n"
    "         actions: first:LABEL | second:LABEL | set:NAME=JSON | compare | copy |\n"
    "              copy-stop:N | stop | words\n";

/// 0 when every action was done; 1 on a bad argument or action (an {"error"} line); 2 for a
/// usage error.
int runMirror(const std::vector<std::string>& args, QCoreApplication& app);
