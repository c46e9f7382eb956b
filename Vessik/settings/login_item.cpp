/*
 * Manages the desktop entry that starts the app at login, with the file system as the only record
 * of whether it is on. status reads the entry under its current and its earlier name, and either
 * one counts if it is not hidden. Registering writes the current entry and then removes the
 * earlier one, while unregistering removes both. The text written comes from loginEntry, which
 * passes the program's path through two layers of escaping.
 */
#include "Vessik/settings/login_item.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "Vessik/foundation/app_id.hpp"
#include "engine/core/atomic_file.hpp"

namespace fs = std::filesystem;

namespace vessik::app::settings {
namespace {

// Looks for Hidden=true line by line, counting it only inside the [Desktop Entry] group, so the
// same key under another group header has no effect. The value must be exactly "true" once spaces
// are trimmed.
bool hiddenEntry(const std::string& text) {
  std::size_t start = 0;
  bool inMainGroup = false;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') inMainGroup = line == "[Desktop Entry]";
    if (inMainGroup && line.rfind("Hidden", 0) == 0) {
      // 6 is the length of "Hidden". A longer key such as "HiddenX" stops at the X and fails the
      // '=' test.
      std::size_t at = 6;
      while (at < line.size() && line[at] == ' ') ++at;
      if (at < line.size() && line[at] == '=') {
        std::string value = line.substr(at + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        if (value == "true") return true;
      }
    }
    // For a last line without a newline, start becomes size + 1, which ends the loop.
    start = end + 1;
  }
  return false;
}

// Whether the entry at path opens the app: it is there and not Hidden=true.
bool shownEntry(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  const std::optional<std::string> text = readWholeFile(path);
  return text && !hiddenEntry(*text);
}

// Removes the entry at path; none there is no failure.
void removeEntry(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) throw std::runtime_error(error.message() + ": " + path.string());
}

}  // namespace

// Escapes in two passes whose order matters: first the argument's quoting, then the string value
// around it. A '$' becomes \$ and then \\$, a single backslash ends up as four, and "100%" becomes
// "100%%" within the quotes.
std::string desktopExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += {'\\', c};
    else if (c == '%')
      quoted += "%%";
    else
      quoted += c;
  }
  quoted += '"';
  // The value is a string first: its reader undoes these before the quoting above.
  std::string value;
  for (char c : quoted) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '\n')
      value += "\\n";
    else if (c == '\t')
      value += "\\t";
    else if (c == '\r')
      value += "\\r";
    else
      value += c;
  }
  return value;
}

std::string loginEntry(const fs::path& executable) {
  return fmt::format("[Desktop Entry]\nType=Application\nName=Vessik\nExec={}\nIcon={}\n",
                     desktopExecArgument(executable.string()), appId);
}

LoginItem::LoginItem(fs::path folder, std::optional<fs::path> executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {}

fs::path LoginItem::defaultFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An unset, empty or relative XDG_CONFIG_HOME is passed over in favour of HOME; without a usable
  // HOME the result is "/.config/autostart".
  if (config && *config && fs::path(config).is_absolute()) return fs::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".config" / "autostart";
}

fs::path LoginItem::entryPath() const { return folder_ / fmt::format("{}.desktop", appId); }

LoginStatus LoginItem::status() const {
  // Comes before the entry is looked at, so an entry on disk still reads as notFound when the
  // program's path is unknown.
  if (!executable_) return LoginStatus::notFound;
  if (shownEntry(entryPath()) || shownEntry(earlierEntryPath())) return LoginStatus::enabled;
  return LoginStatus::notRegistered;
}

void LoginItem::registerItem() const {
  if (!executable_) throw std::runtime_error("the app's own program could not be found");
  try {
    // Written before the earlier entry is removed, so a failed write leaves that one in place.
    writeFileAtomically(entryPath(), loginEntry(*executable_));
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
  // One entry only: the app would otherwise be started twice at login.
  removeEntry(earlierEntryPath());
}

void LoginItem::unregisterItem() const {
  // Both must go, since status counts either one as enabled. If this removal throws, the earlier
  // entry is not tried.
  removeEntry(entryPath());
  removeEntry(earlierEntryPath());
}

}  // namespace vessik::app::settings
