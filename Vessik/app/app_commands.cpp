/*
 * Builds the command list anew on each call, so the enabled flags follow the setup store as it
 * stands at that moment. A menu reads the list through the QML property and hands an id back to
 * trigger(), which looks it up in a fresh list before acting. The answer about updates is the
 * exception: it is kept from construction.
 */
#include "Vessik/app/app_commands.hpp"

#include <QCoreApplication>
#include <QVariantMap>

#include "Vessik/app/vessik_app.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "Vessik/tidy/tidier.hpp"

namespace vessik::app {

AppCommands::AppCommands(VessikApp& app, std::function<void(const QString&)> openWindow,
                         QObject* parent)
    : QObject(parent),
      app_(app),
      openWindow_(std::move(openWindow)),
      canCheckForUpdates_(Updater::shared().canCheckForUpdates()) {
  // The onboarded flag enables several commands, so a change in the setup has to make QML read the
  // list again.
  connect(&app_.store(), &SetupStore::setupChanged, this, &AppCommands::changed);
}

std::vector<AppCommand> AppCommands::list() const {
  const bool onboarded = app_.store().onboarded();
  return {
      {"settings", "Vessik", "Settings…", "Ctrl+,", true},
      {"replaySetup", "Vessik", "Replay setup", "", onboarded},
      {"checkForUpdates", "Vessik", "Check for Updates…", "", canCheckForUpdates_},
      {"quit", "Vessik", "Quit Vessik", "Ctrl+Q", true},
      {"sortFolder", "File", "Sort a Folder…", "Ctrl+O", onboarded},
      {"tidyFolder", "File", "Tidy a Folder…", "Ctrl+Shift+O", onboarded},
      {"sorted", "Window", "Sorted", "Ctrl+Shift+S", onboarded},
  };
}

// The enabled check uses the present state, not what a menu showed earlier. An id needs both an
// entry in list() and a branch here; with the entry alone it would return true and do nothing.
bool AppCommands::trigger(const QString& id) {
  for (const AppCommand& command : list()) {
    if (command.id != id) continue;
    if (!command.enabled) return false;
    if (id == "settings") {
      openWindow_("settings");
    } else if (id == "replaySetup") {
      app_.replaySetup();
    } else if (id == "checkForUpdates") {
      Updater::shared().checkForUpdates();
    } else if (id == "quit") {
      QCoreApplication::quit();
    } else if (id == "sortFolder") {
      // Calling an empty std::function throws, so an unset pick is passed over; the command still
      // counts as run.
      if (FolderSorter::shared().pick) FolderSorter::shared().pick();
    } else if (id == "tidyFolder") {
      Tidier::shared().chooseFolder();
    } else if (id == "sorted") {
      SortedLibrary::shared().showAll();
      openWindow_("sorted");
    }
    return true;
  }
  return false;
}

QVariantList AppCommands::listForQml() const {
  QVariantList out;
  for (const AppCommand& c : list()) {
    out.append(QVariantMap{{"id", c.id},
                           {"menu", c.menu},
                           {"title", c.title},
                           {"shortcut", c.shortcut},
                           {"enabled", c.enabled}});
  }
  return out;
}

}  // namespace vessik::app
