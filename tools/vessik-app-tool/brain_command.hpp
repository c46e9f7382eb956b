#pragma once
// `vessik-app-tool brain`: the model set-up against a local model server, one JSON line per
// change.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* brainUsage =
    "       vessik-app-tool brain [--server URL] [--app PATH|--no-app] [--on-device]\n"
    "                             [--virtual-time] OP...\n"
    "         ops: check | open | download | wait SECONDS | until KIND\n";

/// 0 when every op ran, 1 when `until` gave up (600 s on its clock), 2 for bad arguments.
int runBrain(const std::vector<std::string>& args, QCoreApplication& app);
