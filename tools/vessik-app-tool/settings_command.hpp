#pragma once

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* settingsUsage =
    "       vessik-app-tool settings [--store DIR] [--drive LABEL=DIR[@UUID]]... [--roots "
    "DIR,...]\n"
    "            [--free LABEL=BYTES] [--total LABEL=BYTES] [--internal LABEL]\n"
    "            [--same-disk L1,L2] [--autostart DIR] OP...\n"
    "         ops: sidebar | copies | copies-count N | pick I drive:UUID|computer|folder:PATH |\n"
    "              cameras | camera KEY name|prefix|layout|mode VALUE | login on|off |\n"
    "              sounds on|off\n";

/// The settings window's model over the real stores in --store and fixture drives; one JSON
/// line per op. 0 when every op ran, 1 for an op that failed ({"error"}), 2 for bad arguments.
int runSettings(const std::vector<std::string>& args, QCoreApplication& app);
