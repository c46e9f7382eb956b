/*
 * Works out where the app keeps its data: the folder named by "demoStore" if it exists, else the
 * user's data folder.
 */
#include "Vessik/foundation/store_folder.hpp"

#include <QStandardPaths>

namespace fs = std::filesystem;

namespace vessik::app {

std::unique_ptr<QSettings> vessikDefaults() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("Vessik"), QStringLiteral("Vessik"));
}

std::optional<fs::path> demoFolder() {
  QString path = vessikDefaults()->value(QStringLiteral("demoStore")).toString();
  if (path.isEmpty()) return std::nullopt;
  fs::path folder = path.toStdString();
  // With an error code, exists reports a failed check as false instead of throwing, so storeFolder
  // falls back to the user's folder.
  std::error_code ec;
  if (!fs::exists(folder, ec)) return std::nullopt;
  return folder;
}

fs::path userDataFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return fs::path(base.toStdString()) / "Vessik";
}

fs::path storeFolder() {
  if (auto demo = demoFolder()) return *demo;
  return userDataFolder();
}

}  // namespace vessik::app
