#pragma once
// `vessik-app-tool run`: the run model over a fixture card and folders as copies, with the real
// engine, printing what changes as JSON lines.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* runUsage =
    "       vessik-app-tool run --card DIR [--card-name N] --drive LABEL=DIR... [--copies N]\n"
    "            [--store DIR] [--go] [--active] [--eject-fails]\n";

/// 0 when the run ended (done or blocked, or the plan stood without --go); 1 on a bad argument;
/// 2 for a usage error.
int runRun(const std::vector<std::string>& args, QCoreApplication& app);
