/*
 * Turns the facts handed in into the tray menu's flat list of items, top to bottom. vessikMenu
 * adds the optional status lines only when they are set, and formats the latest runs through
 * runLine, which joins camera, clip count, verdict and date. The verdict's words come from the
 * record's stored alternative, with the camera's identifier telling a phone from a card.
 */
#include "Vessik/runwords/vessik_menu.hpp"

#include <algorithm>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/core/locale_text.hpp"

namespace vessik::app {

namespace {

constexpr const char* menuDot = " \u00B7 ";

MenuItem action(std::string command, std::string title, std::string shortcut = {}) {
  return {MenuItem::Kind::action, std::move(command), std::move(title), std::move(shortcut)};
}
MenuItem textItem(std::string line) { return {MenuItem::Kind::text, {}, std::move(line), {}}; }
// Relies on separator being MenuItem's default kind.
MenuItem separator() { return {}; }

/// Each word's first letter upper case, the rest lower case (the stamp words are ASCII).
std::string capitalizedWords(std::string words) {
  bool start = true;
  for (char& c : words) {
    // std::toupper and std::tolower need a value in unsigned char's range, and a plain char may be
    // negative.
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
    // Only a space starts a new word; digits pass through unchanged, so "1 OF 2 COPIES" becomes "1
    // Of 2 Copies".
    start = c == ' ';
  }
  return words;
}

bool isPhoneRecord(const RunRecord& record) {
  return record.cameraID && record.cameraID->starts_with(CameraPreset::iphone().id + ":");
}

std::string verdictWords(const RunRecord& record) {
  if (std::holds_alternative<RunVerdict::ClearCard>(record.verdict.value))
    return isPhoneRecord(record) ? "BACKED UP" : "CLEAR TO FORMAT";
  if (std::holds_alternative<RunVerdict::Partial>(record.verdict.value)) return "1 OF 2 COPIES";
  // Whatever is neither clear nor partial lands here, so an alternative added later would read as
  // not safe.
  return "NOT SAFE YET";
}

}  // namespace

std::string runLine(const RunRecord& record) {
  const std::string count = record.media == 1 ? "1 clip" : std::to_string(record.media) + " clips";
  return record.camera + menuDot + count + menuDot + capitalizedWords(verdictWords(record)) +
         menuDot + localDateTime(record.date);
}

std::vector<MenuItem> vessikMenu(const MenuFacts& facts) {
  std::vector<MenuItem> items = {action("open", "Open Vessik"),
                                 action("sortFolder", "Sort a Folder\u2026"),
                                 action("sorted", "Sorted Folders")};
  if (facts.demoData) items.push_back(textItem("Using the demo kit's data, not yours"));
  if (facts.notesLine) items.push_back(textItem(*facts.notesLine));
  if (facts.notch) items.push_back(textItem(facts.notch->title + menuDot + facts.notch->detail));
  // With no history or an empty one, the heading and its separator are left out too.
  if (facts.runs && !facts.runs->empty()) {
    items.push_back(separator());
    items.push_back(textItem("Last runs"));
    const std::size_t shown = std::min<std::size_t>(facts.runs->size(), 5);
    // The runs are oldest first, so this counts back from the end: of 7 runs, indexes 6, 5, 4, 3
    // and 2 are shown.
    for (std::size_t i = 0; i < shown; ++i)
      items.push_back(textItem(runLine((*facts.runs)[facts.runs->size() - 1 - i])));
  }
  items.push_back(separator());
  items.push_back(action("settings", "Settings\u2026", "Ctrl+,"));
  items.push_back(action("quit", "Quit Vessik", "Ctrl+Q"));
  return items;
}

}  // namespace vessik::app
