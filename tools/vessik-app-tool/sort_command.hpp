#pragma once
// `vessik-app-tool sorts|hub|sort ...`: the folder sorter's recent sorts and rules, one hub board
// on a virtual clock, and the real sorter on a folder. One JSON line per op or change.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* sortUsage =
    "       vessik-app-tool sorts [--store DIR] [--internal yes|no|unknown] [--card] OP...\n"
    "         ops: list | remember:JSON | forget:PATH | notes-folder:PATH | ref:JSON |\n"
    "              status:JSON | volume-line:JSON\n"
    "       vessik-app-tool hub [--now ISO] OP...\n"
    "         ops: begin | arrive:NOTE | wait:S | land:FILE | reduce-motion:BOOL\n"
    "       vessik-app-tool sort DIR [--store DIR] [--now ISO] [--internal yes|no|unknown]\n"
    "              [--card] [--volume-name N] [--notes FILE] [--describe-seconds S]\n"
    "              [--cloud REL]... [--brain JSON] [--active]\n"
    "              [--stop-at finding|looking:N|naming:N] [--do ACTION]...\n"
    "         actions: answer:month|year|none | rename:ID=NAME | save | sort\n";

namespace vessik::app {
/// 0 on success, 1 when an op fails (an {"error"} line), 2 for bad arguments.
int runSortsCommand(const std::vector<std::string>& args);
int runHubCommand(const std::vector<std::string>& args);
int runSortCommand(const std::vector<std::string>& args, QCoreApplication& app);
}  // namespace vessik::app
