/*
 * Picks and fills the texts of a folder's view from counts and flags, keeping no state between
 * calls. The row functions share one limit, collapsedRowFiles, so outside a search the show-all
 * button is offered exactly when a collapsed row would hide files.
 */
#include "Vessik/sortwords/folder_view_words.hpp"

#include <fmt/format.h>

#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

namespace {

std::string quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

}  // namespace

std::string resultsLine(std::string_view query, std::size_t matches) {
  if (query.empty()) return "";
  if (matches == 0) return "Nothing matches " + quoted(query) + ".";
  const std::string count =
      matches == 1 ? std::string("1 file matches") : std::to_string(matches) + " files match";
  return count + " " + quoted(query) +
         ". Matches come from what Vessik saw in them and their names.";
}

std::string exportLabel(std::size_t checked) {
  return checked == 0 ? "Export…" : "Export " + std::to_string(checked) + "…";
}

std::string finalCutLabel(std::size_t checked) {
  return checked == 0 ? "Open in Final Cut" : "Open " + std::to_string(checked) + " in Final Cut";
}

// A finished clip wins over one being made: with both flags true the button offers sharing.
ShareButtonState shareButtonState(bool clipMade, bool making) {
  if (clipMade)
    return {"Share clip", true, "Share the clip, or save it or a picture of it to a folder."};
  const std::string help =
      "A 6-second video of this folder's hub for a story. Nothing in the folder is read for it.";
  if (making) return {"Making the clip…", false, help};
  return {"Make a share clip", true, help};
}

std::string unpluggedLine(const std::vector<std::string>& labels) {
  return listPhrase(labels) + " isn't plugged in.";
}

// With 12 visible files both states show 12; with 13, a collapsed row shows 12 and an expanded one
// 13.
std::size_t shownFileCount(std::size_t visible, bool expanded) {
  return expanded || visible <= collapsedRowFiles ? visible : collapsedRowFiles;
}

// Does not ask whether the row is expanded, so the button stays on an open row to close it again.
bool rowHasShowAll(std::size_t visible, bool searching) {
  return !searching && visible > collapsedRowFiles;
}

// The number is the count of visible files, not of those still unchecked.
std::string rowSelectTitle(std::size_t visible, bool allChecked) {
  return allChecked ? "Clear these" : "Select all " + std::to_string(visible);
}

std::string rowShowAllTitle(std::size_t visible, bool expanded) {
  return expanded ? "Show fewer" : "Show all " + std::to_string(visible);
}

// Only a missing date drops the separator; a present but empty one would still put " · " in front.
std::string rowCountLine(const std::optional<std::string>& datePart, std::string_view summary) {
  return datePart ? *datePart + " · " + std::string(summary) : std::string(summary);
}

}  // namespace vessik::app
