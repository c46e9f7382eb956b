#pragma once
// The store folder ("setup.json", "runs.json", recent sorts and tidies, "Journal") and the app's
// defaults. Both folders are worked out afresh on every call; nothing is cached or created here.

#include <QSettings>
#include <filesystem>
#include <memory>
#include <optional>

namespace vessik::app {

/// The app's defaults ("demoStore", "demoTrace", "tipsHidden", ...):
/// $XDG_CONFIG_HOME/Vessik/Vessik.conf.
std::unique_ptr<QSettings> vessikDefaults();

/// The path in the defaults string "demoStore" when it is not empty and an item exists there.
std::optional<std::filesystem::path> demoFolder();

/// demoFolder(), else $XDG_DATA_HOME/Vessik (~/.local/share/Vessik).
std::filesystem::path storeFolder();

/// $XDG_DATA_HOME/Vessik whatever "demoStore" says: folder notes and editor exports.
std::filesystem::path userDataFolder();

}  // namespace vessik::app
