#pragma once
// Whether the app may read cards and drives and post notifications, and the opener of the
// desktop's settings program. The volume listing blocks and runs off the GUI thread; the
// notification probes ask the session bus without blocking.

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vessik/onboarding/access_state.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

/// The settings pages the flow can open (matched as whole texts).
inline constexpr std::string_view filesAndFoldersPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders";
inline constexpr std::string_view notificationsPane =
    "x-apple.systempreferences:com.apple.Notifications-Settings.extension";

/// The volume whose listing tells whether cards and drives can be read: the first ejectable one
/// in the given order, else the first that is neither internal nor the root; none when neither
/// kind is mounted.
std::optional<std::filesystem::path> volumeToProbe(const std::vector<MountedVolume>& volumes);

/// Whether cards and drives can be read: lists the root of the volume `volumeToProbe` picks and
/// answers as `canList`; onFirstCard, without reading anything, when there is none. Blocks (run
/// it off the GUI thread); never throws.
AccessState volumeAccessStatus(const std::vector<MountedVolume>& volumes);

/// Lists the folder: allowed when that succeeds (empty included), denied for any failure (gone,
/// not a folder, unreadable). Blocks; never throws.
AccessState canList(const std::filesystem::path& folder);

/// Reports the notification state: allowed when a notification server holds its name on the
/// session bus, else unknown (no bus included). Asynchronous: done runs on the GUI thread.
void notificationStatus(std::function<void(AccessState)> done);
/// The request: a server that answers GetServerInformation gives allowed; an error or no bus,
/// denied. Asynchronous: done runs on the GUI thread.
void requestNotifications(std::function<void(AccessState)> done);

/// The desktop's settings program at the page an address names, started with a fixed argument
/// list (no shell) when one is installed; an address it does not know opens nothing.
void openSettings(const QString& address);

}  // namespace vessik::app
