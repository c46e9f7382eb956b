/*
 * Rebuilds the tray menu from a plain list and words the icon's tooltip. Whether a command is
 * enabled is asked once per fill, so the menu must be filled again to show a change.
 */
#include "Vessik/app/tray_menu.hpp"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace vessik::app {

void fillTrayMenu(QMenu& menu, const std::vector<MenuItem>& items,
                  const std::function<void(const std::string&)>& run,
                  const std::function<bool(const std::string&)>& enabled) {
  menu.clear();
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItem::Kind::separator:
        menu.addSeparator();
        break;
      case MenuItem::Kind::text: {
        // A line to read: shown, never chosen.
        QAction* line = menu.addAction(QString::fromStdString(item.title));
        line->setEnabled(false);
        break;
      }
      case MenuItem::Kind::action: {
        // Copied into the handler, as run is: a click comes after this call has returned, when
        // items may be gone.
        const std::string command = item.command;
        QAction* action =
            menu.addAction(QString::fromStdString(item.title), [run, command] { run(command); });
        // Shown beside the title; the main window's menus hold the shortcuts themselves.
        if (!item.shortcut.empty())
          action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
        // Two active actions with the same shortcut make it ambiguous and Qt triggers neither; the
        // narrow widget context keeps this one out of the way.
        action->setShortcutContext(Qt::WidgetShortcut);
        if (enabled) action->setEnabled(enabled(command));
        break;
      }
    }
  }
}

std::string trayToolTip(const std::optional<NotchState>& notch) {
  if (!notch) return "Vessik";
  return "Vessik\n" + notch->title + " \u00B7 " + notch->detail;
}

}  // namespace vessik::app
