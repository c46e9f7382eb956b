#pragma once
// Opening the app at login: a desktop entry in the user's autostart folder, named and drawn as the
// app's launcher ("<appId>.desktop"). Registering writes it there atomically; unregistering
// removes it. The entry earlier builds wrote as "vessik.desktop" counts as the same item.

#include <filesystem>
#include <optional>
#include <string>

#include "Vessik/settingswords/general_lines.hpp"

namespace vessik::app::settings {

/// One argument quoted for a desktop entry's Exec key: in double quotes with '"', '`', '$' and
/// '\' escaped, '%' doubled, then the key's own escapes (backslash, newline, tab, return).
std::string desktopExecArgument(const std::string& argument);

/// The whole entry that opens executable at login.
std::string loginEntry(const std::filesystem::path& executable);

class LoginItem {
 public:
  /// folder: the autostart folder; executable: the app's absolute path, none when unknown.
  LoginItem(std::filesystem::path folder, std::optional<std::filesystem::path> executable);

  /// "$XDG_CONFIG_HOME/autostart", else "~/.config/autostart".
  static std::filesystem::path defaultFolder();

  /// notFound without an executable; enabled while the entry is there and not Hidden=true;
  /// else notRegistered. Never throws.
  LoginStatus status() const;
  /// Writes the entry. Throws std::runtime_error with the reason when it cannot.
  void registerItem() const;
  /// Removes the entry (none there is no failure). Throws std::runtime_error when it cannot.
  void unregisterItem() const;

  std::filesystem::path entryPath() const;
  /// Where earlier builds wrote the entry: read as the item, removed when it changes.
  std::filesystem::path earlierEntryPath() const { return folder_ / "vessik.desktop"; }

 private:
  std::filesystem::path folder_;
  std::optional<std::filesystem::path> executable_;
};

}  // namespace vessik::app::settings
