#pragma once
// The tray menu's items as a plain list, rebuilt from the run, the history and the status lines
// each time the menu is shown. No Qt: the tray turns the list into its menu.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/run_history.hpp"
#include "Vessik/runwords/notch_state.hpp"

namespace vessik::app {

struct MenuItem {
  enum class Kind { action, text, separator };
  Kind kind = Kind::separator;
  std::string command;   // an action's command: "open", "sortFolder", "sorted", "settings", "quit"
  std::string title;     // an action's title or a text line
  std::string shortcut;  // an action's shortcut as the menu shows it ("Ctrl+,"); empty: none
  bool operator==(const MenuItem&) const = default;
};

/// What the menu reads.
struct MenuFacts {
  bool demoData = false;                         // the demo kit's folder is in use
  std::optional<std::string> notesLine;          // the library-notes queue's status line
  std::optional<NotchState> notch;               // the run's full notch state (closed or not)
  const std::vector<RunRecord>* runs = nullptr;  // the history's runs, oldest first
};

/// Open, sort, sorted; the status lines; the last five runs newest first under "Last runs"; then
/// settings and quit.
std::vector<MenuItem> vessikMenu(const MenuFacts& facts);

/// "GoPro · 24 clips · Clear To Format · May 3, 2024, 10:15 AM": the camera, the count (always
/// clips), the verdict's words capitalised, the date in the user's locale and time zone.
std::string runLine(const RunRecord& record);

}  // namespace vessik::app
