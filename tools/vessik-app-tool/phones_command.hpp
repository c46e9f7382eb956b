#pragma once
// `vessik-app-tool phones [SECONDS]`: the phone watcher on the system's layer; its state as one
// JSON line at start and after every change ({"state":"ready","name":"..."}), for SECONDS or
// until interrupted.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* phonesUsage = "       vessik-app-tool phones [SECONDS]\n";

/// 2 for a malformed argument.
int runPhones(const std::vector<std::string>& args, QCoreApplication& app);
