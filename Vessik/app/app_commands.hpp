#pragma once
// The menu commands: the application menu ("Vessik"), File and Window, each with its shortcut
// and the rule that enables it. The windows' menus and the tool read this one list.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

namespace vessik::app {

class VessikApp;

struct AppCommand {
  QString id;  // "settings", "replaySetup", "checkForUpdates", "quit", "sortFolder", ...
  QString menu;
  QString title;
  QString shortcut;  // empty: none
  bool enabled = false;
};

class AppCommands : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList list READ listForQml NOTIFY changed)

 public:
  /// openWindow opens (or raises) the window with that id. Whether updates can be checked is
  /// asked once, now, as when a menu is built.
  AppCommands(VessikApp& app, std::function<void(const QString&)> openWindow,
              QObject* parent = nullptr);

  /// In menu order.
  std::vector<AppCommand> list() const;
  /// Runs the command when it is enabled; false when it is unknown or disabled.
  Q_INVOKABLE bool trigger(const QString& id);

 Q_SIGNALS:
  void changed();

 private:
  QVariantList listForQml() const;

  VessikApp& app_;
  std::function<void(const QString&)> openWindow_;
  bool canCheckForUpdates_;
};

}  // namespace vessik::app
