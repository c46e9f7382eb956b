#pragma once
// Finding the video editor that opens FCPXML projects through the desktop's application entries
// (XDG desktop entries and mimeapps.list), and turning an entry's Exec line into a program and
// its arguments for one file. Nothing here runs a program or a shell; no Qt.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::app {

/// The type the app's shared-mime-info file gives "*.fcpxml" files.
inline constexpr const char* fcpxmlType = "application/x-fcpxml";

/// The XDG data folders, most preferred first: $XDG_DATA_HOME (else ~/.local/share), then each of
/// $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
std::vector<std::filesystem::path> xdgDataFolders();
/// The XDG config folders, most preferred first: $XDG_CONFIG_HOME (else ~/.config), then each of
/// $XDG_CONFIG_DIRS (else /etc/xdg).
std::vector<std::filesystem::path> xdgConfigFolders();

/// The desktop entry that opens type: the first entry a mimeapps.list makes its default (config
/// folders first, then each data folder's "applications") that exists, else the first entry in
/// the data folders' "applications" (in folder order, then name order) whose MimeType lists the
/// type and that is not Hidden; none when there is neither. Unreadable files are passed over.
std::optional<std::filesystem::path> defaultEntryFor(
    std::string_view type, const std::vector<std::filesystem::path>& dataFolders,
    const std::vector<std::filesystem::path>& configFolders);

/// A program and its arguments.
struct Command {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const Command&) const = default;
};

/// The entry's Exec line for one file: split as the desktop entry format quotes it, %f and %F
/// become the file's path, %u and %U its file URL, %% a "%", every other field code is dropped
/// (an argument that was only a dropped code goes). None when the entry has no Exec line, it is
/// badly quoted, or nothing is left to run.
std::optional<Command> entryCommand(const std::filesystem::path& entry,
                                    const std::filesystem::path& file);
/// The same for an Exec value as written in the entry.
std::optional<Command> execCommand(std::string_view exec, const std::filesystem::path& file);

}  // namespace vessik::app
