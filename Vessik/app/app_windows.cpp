#include "Vessik/app/app_windows.hpp"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include "Vessik/app/app_commands.hpp"
#include "Vessik/app/tray_menu.hpp"
#include "Vessik/app/vessik_app.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/library/qml/thumbnail_provider.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwindow/notch_panel.hpp"
#include "Vessik/settings/settings_model.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "engine/core/log.hpp"
#include "look/symbols.hpp"
#include "qml/desk_bell.hpp"

namespace vessik::app {
namespace {

const std::map<QString, QString>& windowFiles() {
  static const std::map<QString, QString> files = {{"sorted", "SortedWindow.qml"},
                                                   {"tidy", "TidyWindow.qml"},
                                                   {"settings", "SettingsWindow.qml"}};
  return files;
}

QIcon bellIcon() {
  QIcon icon;
  for (int side : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, "bell", QRectF(0, 0, side, side), side / 1.2, QFont::Medium,
               QColor("#F3F1EC"));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

AppWindows::AppWindows(VessikApp& app, QObject* parent)
    : QObject(parent), app_(app), engine_(std::make_unique<QQmlEngine>()) {
  commands_ = std::make_unique<AppCommands>(app_, [this](const QString& id) { open(id); });
  engine_->addImportPath("qrc:/qt/qml");
  settings::SettingsServices services;
  services.ring = [](bool stamp, int strikes) { DeskBell::shared().ring(stamp, strikes); };
  services.inspector = app_.run().services().inspector;
  settings_ = std::make_unique<settings::SettingsModel>(app_.store(), app_.history(),
                                                        app_.volumes(), app_.brain(), services);
  QQmlContext* context = engine_->rootContext();
  context->setContextProperty("settingsModel", settings_.get());
  context->setContextProperty("app", &app_);
  context->setContextProperty("commands", commands_.get());
  context->setContextProperty("windows", this);
  context->setContextProperty("sortedLibrary", &SortedLibrary::shared());
  addThumbnailProviders(*engine_, Thumbnails::shared());
  context->setContextProperty("sharedTidier", &Tidier::shared());
  // Until the front desk takes it over, the shell brings the Tidy window forward.
  Tidier::shared().show = [this] { open("tidy"); };
  context->setContextProperty("folderSorter", &FolderSorter::shared());
  // Until the front desk shows saved sorts itself: a saved sort opens in the "Sorted" window.
  FolderSorter::shared().open = [this](const SortedShootRef& ref) {
    SortedLibrary::shared().open(ref.key());
    open("sorted");
  };
  // Until the front desk presents it, the main window shows the sort sheet once a plan is ready.
  FolderSorter::shared().landed = [this] { emit sortSheetWanted(); };
  makeTray();
}

AppWindows::~AppWindows() {
  Tidier::shared().show = nullptr;
  FolderSorter::shared().open = nullptr;
  FolderSorter::shared().landed = nullptr;
  for (auto& [id, window] : windows_) delete window.data();
  delete main_.data();
}

QQuickWindow* AppWindows::make(const QString& file) {
  QQmlComponent component(engine_.get(), QUrl("qrc:/qt/qml/Vessik/App/" + file));
  QObject* object = component.create();
  auto* window = qobject_cast<QQuickWindow*>(object);
  if (!window) {
    logLine("the window " + file.toStdString() +
            " could not be made: " + component.errorString().trimmed().toStdString());
    delete object;
    return nullptr;
  }
  return window;
}

QQuickWindow* AppWindows::showMain() {
  if (!main_) main_ = make("MainWindow.qml");
  if (main_) main_->show();
  return main_;
}

bool AppWindows::open(const QString& id) {
  auto file = windowFiles().find(id);
  if (file == windowFiles().end()) return false;
  QPointer<QQuickWindow>& window = windows_[id];
  if (!window) window = make(file->second);
  if (!window) return false;
  window->show();
  window->raise();
  window->requestActivate();
  ++raises_[id];
  return true;
}

QQuickWindow* AppWindows::window(const QString& id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.data();
}

int AppWindows::raises(const QString& id) const {
  auto it = raises_.find(id);
  return it == raises_.end() ? 0 : it->second;
}

void AppWindows::makeTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    logLine("no system tray on this desktop: the tray icon is left out");
    return;
  }
  trayMenu_ = std::make_unique<QMenu>();
  trayMenu_->setTitle("Vessik");
  tray_ = std::make_unique<QSystemTrayIcon>(bellIcon());
  tray_->setContextMenu(trayMenu_.get());
  // Built again just before it opens, so the history and the status lines are current.
  connect(trayMenu_.get(), &QMenu::aboutToShow, this, &AppWindows::refreshTray);
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
              NotchPanel::openMainWindow();
          });
  connect(&app_.run(), &RunModel::notchChanged, this, &AppWindows::refreshTray);
  connect(&app_.history(), &RunStore::historyChanged, this, &AppWindows::refreshTray);
  connect(&NotesWorker::shared(), &NotesWorker::statusChanged, this, &AppWindows::refreshTray);
  connect(commands_.get(), &AppCommands::changed, this, [this] {
    shownItems_.clear();
    refreshTray();
  });
  refreshTray();
  tray_->show();
}

std::vector<MenuItem> AppWindows::trayItems() const {
  MenuFacts facts;
  facts.demoData = demoFolder().has_value();
  facts.notesLine = NotesWorker::shared().statusLine();
  facts.notch = app_.run().notchState();
  facts.runs = &app_.history().history().runs;
  return vessikMenu(facts);
}

void AppWindows::runTrayCommand(const std::string& command) {
  if (command == "open") {
    NotchPanel::openMainWindow();
    return;
  }
  // Sorting and the sorted folders bring the app forward first.
  if (command == "sortFolder" || command == "sorted") NotchPanel::openMainWindow();
  commands_->trigger(QString::fromStdString(command));
}

void AppWindows::refreshTray() {
  if (!tray_) return;
  std::vector<MenuItem> items = trayItems();
  const std::optional<NotchState> notch = app_.run().notchState();
  tray_->setToolTip(QString::fromStdString(trayToolTip(notch)));
  if (items == shownItems_) return;
  shownItems_ = std::move(items);
  fillTrayMenu(
      *trayMenu_, shownItems_, [this](const std::string& command) { runTrayCommand(command); },
      [this](const std::string& command) {
        if (command == "open") return true;
        for (const AppCommand& c : commands_->list())
          if (c.id.toStdString() == command) return c.enabled;
        return false;
      });
}

}  // namespace vessik::app
