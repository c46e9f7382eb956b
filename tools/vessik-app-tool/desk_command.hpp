#pragma once
// `vessik-app-tool desk`: the front desk's model over fixture volumes and the real engine, on
// virtual time, printing what changes as JSON lines; `desk-lines`: the desk's words for a state
// given as JSON.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* deskUsage =
    "       vessik-app-tool desk [--card LABEL=DIR[@UUID]]... [--drive LABEL=DIR[@UUID]]...\n"
    "            [--store DIR] [--roots DIR,...] [--trace] [--at S:ACTION]... [--for S] [--fill]\n"
    "         actions: plug:LABEL=DIR[@UUID] | unplug:LABEL | ring | start | eject:LABEL | fill\n"
    "       vessik-app-tool desk-lines JSON   ({guests, phone, scanning, now, drives, copies})\n"
    "       vessik-app-tool folder-look DIR   (files, folders, loose, overlapping, summary)\n";

/// 0 when done; 1 on a bad argument or action (an {"error"} line); 2 for a usage error.
int runDesk(const std::vector<std::string>& args, QCoreApplication& app);
int runDeskLines(const std::vector<std::string>& args);
int runFolderLook(const std::vector<std::string>& args);
