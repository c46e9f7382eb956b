#pragma once
// `vessik-app-tool share ...`: the share clips' steps on files, one JSON line each.

#include <string>
#include <vector>

inline constexpr const char* shareUsage =
    "       vessik-app-tool share carry --data JSON --at T\n"
    "       vessik-app-tool share sort --data JSON [--script | --scene X]\n"
    "       vessik-app-tool share sort-clip --data JSON\n"
    "       vessik-app-tool share run-clip --data JSON\n"
    "       vessik-app-tool share frames --out F --size WxH --duration D [--fail-frame N]\n"
    "       vessik-app-tool share sound --strikes N --start S --length L --out F\n"
    "       vessik-app-tool share combine MOV CAF OUT --duration D\n";

namespace vessik::app {
/// 0 when the step succeeded ({"ok":true}), 1 when it failed ({"error":TEXT}), 2 for bad
/// arguments.
int runShareCommand(const std::vector<std::string>& args);
}  // namespace vessik::app
