#pragma once
// `vessik-app-tool thumb|place ...`: the sorted library's thumbnails of files, and where a window
// brought to the front goes. One JSON line per file or answer.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* thumbUsage =
    "       vessik-app-tool thumb FILE... [--scale S]\n"
    "       vessik-app-tool place JSON\n"
    "         JSON: "
    "{\"frame\":RECT,\"screen\":I|null,\"others\":[{\"frame\",\"screen\",\"visible\"}],\n"
    "                \"screens\":[RECT],\"primary\":I|null}; RECT: "
    "{\"x\",\"y\",\"width\",\"height\"}\n";

namespace vessik::app {
/// 0 on success, 1 when the input is refused (an {"error"} line), 2 for bad arguments.
int runThumbCommand(const std::vector<std::string>& args, QCoreApplication& app);
int runPlaceCommand(const std::vector<std::string>& args);
}  // namespace vessik::app
