/*
 * Ranks the places in the plan's report and puts the user's own names over the found ones;
 * mainPlace joins the two by naming the first in rank.
 */
#include "Vessik/runwords/found_places.hpp"

#include <algorithm>

#include "engine/core/text.hpp"

namespace vessik::app {

std::vector<std::pair<std::string, int>> foundPlaces(const RunView& view) {
  std::vector<std::pair<std::string, int>> places;
  if (!view.state.report) return places;
  places.assign(view.state.report->places.begin(), view.state.report->places.end());
  // Places with 3, 5 and 3 files come out with the 5 first and the other two by name, so a tie
  // doesn't depend on the report's order.
  std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return plainLess(a.first, b.first);
  });
  return places;
}

std::string placeName(const RunView& view, const std::string& found) {
  const auto& names = view.runHistory().placeNames;
  auto it = names.find(found);
  if (it == names.end()) return found;
  const std::string_view name = trimBlanks(it->second);
  return name.empty() ? found : std::string(name);
}

std::optional<std::string> mainPlace(const RunView& view) {
  const auto places = foundPlaces(view);
  if (places.empty()) return std::nullopt;
  return placeName(view, places.front().first);
}

// Works on its own copy of the map, so the caller has to store the result. Erasing a name that
// isn't there does nothing.
std::map<std::string, std::string> renamedPlaces(std::map<std::string, std::string> names,
                                                 const std::string& found, std::string_view name) {
  const std::string_view trimmed = trimBlanks(name);
  if (trimmed.empty() || trimmed == found)
    names.erase(found);
  else
    names[found] = std::string(trimmed);
  return names;
}

}  // namespace vessik::app
