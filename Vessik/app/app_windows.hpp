#pragma once
// The app's scenes over one QML engine: the main window (onboarding, the run window or the front
// desk, with the menus), the "Sorted", "Tidy" and settings windows opened by id, and the tray
// icon where the desktop has a tray. GUI thread only; needs a QApplication.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "Vessik/runwords/vessik_menu.hpp"

class QQmlEngine;
class QSystemTrayIcon;
class QMenu;

namespace vessik::app {

class AppCommands;
class DeskScreen;
class VessikApp;
namespace settings {
class SettingsModel;
}

class AppWindows : public QObject {
  Q_OBJECT

 public:
  /// Builds the commands (asking the updater once) and the tray; shows nothing yet.
  explicit AppWindows(VessikApp& app, QObject* parent = nullptr);
  ~AppWindows() override;

  /// Makes and shows the main window; null (with a log line) when it cannot be made.
  QQuickWindow* showMain();
  QQuickWindow* mainWindow() const { return main_; }
  /// Shows the main window again (restored when minimized), raises and activates it; a run under
  /// way shows there. Counted as a raise of "main".
  void bringForward();

  /// Opens "sorted", "tidy" or "settings": made and shown the first time, brought to the front
  /// when already open. False for an unknown id or a window that cannot be made.
  Q_INVOKABLE bool open(const QString& id);
  /// The open window with this id, or null.
  QQuickWindow* window(const QString& id) const;
  /// How many times the window was brought to the front (opening counts).
  int raises(const QString& id) const;

  AppCommands& commands() const { return *commands_; }
  settings::SettingsModel& settings() const { return *settings_; }
  /// The front desk screen's actions over the app's models.
  DeskScreen& deskScreen() const { return *deskScreen_; }
  QQmlEngine& engine() const { return *engine_; }
  /// Whether the tray icon is shown (the desktop has a tray).
  bool hasTray() const { return tray_ != nullptr; }
  /// The tray menu's items for the run, the history and the status lines now.
  std::vector<MenuItem> trayItems() const;
  /// The tray's menu and icon, or null without a tray.
  QMenu* trayMenu() const { return trayMenu_.get(); }
  QSystemTrayIcon* trayIcon() const { return tray_.get(); }
  /// Runs a tray command: "open" brings the app forward, the others are the shell's commands.
  void runTrayCommand(const std::string& command);

 Q_SIGNALS:
  /// The sort sheet should come up over the main window (a sort's plan is ready).
  void sortSheetWanted();

 private:
  QQuickWindow* make(const QString& file);
  void makeTray();
  /// Rebuilds the tray's menu and tooltip when their items changed.
  void refreshTray();
  void makeDeskScreen();

  VessikApp& app_;
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<AppCommands> commands_;
  std::unique_ptr<settings::SettingsModel> settings_;
  std::unique_ptr<DeskScreen> deskScreen_;
  QPointer<QQuickWindow> main_;
  std::map<QString, QPointer<QQuickWindow>> windows_;
  std::map<QString, int> raises_;
  std::unique_ptr<QMenu> trayMenu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::vector<MenuItem> shownItems_;
};

}  // namespace vessik::app
