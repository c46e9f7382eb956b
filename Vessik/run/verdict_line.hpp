#pragma once
// Small pure helpers of the run: the verdict in a few words, a card's own volume name when it
// says more than its title, and relative paths grouped by folder. Any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/run_summary.hpp"

namespace vessik::app {

/// "clear, 2 copies verified", "partial, 1 of 2 copies verified", "not safe to format".
std::string verdictLine(const RunVerdict& verdict);

/// The trimmed volume name, or nullopt when it is blank, a default name ("untitled", "no name",
/// "noname") or the title but for letter case.
std::optional<std::string> distinctVolumeName(std::string_view volumeName, std::string_view title);

/// Each path under its folder (the path without its last component; "" for a bare name), in
/// list order within a folder.
std::map<std::string, std::vector<std::string>> groupByFolder(
    const std::vector<std::string>& paths);

}  // namespace vessik::app
