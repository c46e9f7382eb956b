#pragma once
// The places the plan found from the photos' positions, and the names the user gave them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

/// The plan's places as (found name, file count), most files first, then by name in plain
/// string order. Empty without a plan.
std::vector<std::pair<std::string, int>> foundPlaces(const RunView& view);
/// The user's name for a found place, trimmed of spaces and tabs; the found name when there is
/// none or it is blank.
std::string placeName(const RunView& view, const std::string& found);
/// The shown name of the place with the most files (the first of foundPlaces among equals).
std::optional<std::string> mainPlace(const RunView& view);
/// The user's names with found renamed to name: trimmed; a blank name or the found name itself
/// removes the entry.
std::map<std::string, std::string> renamedPlaces(std::map<std::string, std::string> names,
                                                 const std::string& found, std::string_view name);

}  // namespace vessik::app
