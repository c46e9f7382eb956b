/*
 * Sets up one QML engine with the app's models as context properties, then makes windows from it
 * on demand and keeps them for reuse. Requests arrive from QML, the tray and the hooks of the
 * shared sorter and tidier, and end in open(), bringForward() or a command. The desk screen
 * reaches the models through a set of callbacks and can replace those hooks while it is there. The
 * tray menu is worked out from the run, the history and the notes status, and is refilled when the
 * result differs from what it shows.
 */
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
#include "Vessik/deskwords/screen_words.hpp"
#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/frontdesk/desk_screen.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "Vessik/library/qml/thumbnail_provider.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/settings/settings_model.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "engine/core/log.hpp"
#include "look/symbols.hpp"
#include "qml/desk_bell.hpp"
#include "qml/local_network.hpp"

namespace vessik::app {
namespace {

// The ids that open() accepts. The main window is not among them, so open("main") returns false;
// showMain() and bringForward() handle it.
const std::map<QString, QString>& windowFiles() {
  static const std::map<QString, QString> files = {{"sorted", "SortedWindow.qml"},
                                                   {"tidy", "TidyWindow.qml"},
                                                   {"settings", "SettingsWindow.qml"}};
  return files;
}

// Draws the bell separately at each size, so the tray need not scale one picture. The symbol size
// follows the square: side 24 gives 20, side 48 gives 40.
QIcon bellIcon() {
  QIcon icon;
  for (int side : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, "bell", QRectF(0, 0, side, side), side / 1.2, QFont::Medium,
               QColor("#F3F1EC"));
    // Painting ends before the icon takes the pixmap, so it takes a finished picture.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

// The context properties are set before any window is made, so the QML documents find them when
// they load. The hooks put into the shared objects capture this object, which is why the
// destructor clears them.
AppWindows::AppWindows(VessikApp& app, QObject* parent)
    : QObject(parent), app_(app), engine_(std::make_unique<QQmlEngine>()) {
  commands_ = std::make_unique<AppCommands>(app_, [this](const QString& id) { open(id); });
  keepToLocalFiles(*engine_);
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
  // Until the desk's screen first appears, the shell brings the Tidy window forward.
  Tidier::shared().show = [this] { open("tidy"); };
  context->setContextProperty("folderSorter", &FolderSorter::shared());
  // Until the desk's screen first appears, a saved sort opens in the "Sorted" window.
  FolderSorter::shared().open = [this](const SortedShootRef& ref) {
    // The shoot is opened in the library first, so the window comes up on it.
    SortedLibrary::shared().open(ref.key());
    open("sorted");
  };
  // The main window shows the sort sheet once a plan is ready, whichever screen it shows.
  FolderSorter::shared().landed = [this] { Q_EMIT sortSheetWanted(); };
  // Has to run before the next line, as deskScreen_ is null until then.
  makeDeskScreen();
  context->setContextProperty("deskScreen", deskScreen_.get());
  makeTray();
}

// The callbacks capture the run, the phone watcher and this object by reference or pointer, so
// these must outlive the desk screen.
void AppWindows::makeDeskScreen() {
  DeskScreen::Links links;
  RunModel& run = app_.run();
  PhoneWatcher& phones = app_.phones();
  links.runIdle = [&run] { return run.state().stage == Stage::idle; };
  links.checkInCard = [&run](const MountedVolume& card, bool autopilot) {
    run.checkIn(card, autopilot);
  };
  links.checkInPhone = [&run](const std::string& name) { run.checkInPhone(name); };
  // Puts the guest together from three sources: the connected phone's name, the name of a phone
  // still waiting for trust, and the run's last phone backup. Each is left empty when it does not
  // apply.
  links.phone = [&run, &phones]() -> std::optional<PhoneGuest> {
    const std::shared_ptr<PhoneDevice>& phone = phones.phone();
    const PhoneWatcher::State& state = phones.state();
    const std::optional<std::string> waiting =
        state.kind == PhoneWatcher::State::Case::waitingForTrust
            ? std::optional<std::string>(state.name)
            : std::nullopt;
    std::optional<DeskDone> done;
    if (const auto& note = run.state().phoneDone)
      done = DeskDone{note->verdict, note->at, note->copies};
    return phoneGuestFor(phone ? phone->name() : std::nullopt, waiting, done);
  };
  // The sorter works with the run's assistant, as the run does.
  const auto agent = [&run] {
    // The assistant is looked up at each sort, not once here, so a later change of assistant is
    // followed. Without one, a default agent is used.
    const std::shared_ptr<Assistant>& assistant = run.services().assistant;
    return assistant ? assistant->agent() : agent::VessikAgent();
  };
  links.sorterWorking = [] { return FolderSorter::shared().state().busy(); };
  // Wider than sorterWorking: the planning stage counts here as well.
  links.sorterKeepsOn = [] {
    const SortState& state = FolderSorter::shared().state();
    return state.busy() || state.kind == SortState::Kind::planning;
  };
  links.sorterToIdle = [] { FolderSorter::shared().setState(SortState::idle()); };
  links.chooseAndSort = [agent] { FolderSorter::shared().chooseAndSort(agent()); };
  links.sort = [agent](const std::filesystem::path& folder) {
    FolderSorter::shared().sort(folder, agent());
  };
  // Replaces the hooks set in the constructor. Empty functions are accepted: open and landed then
  // fall back to the shell's own behaviour, while an empty pick leaves the "Sort a Folder…"
  // command without effect.
  links.installSorter = [this](std::function<void(const std::string&)> open,
                               std::function<void()> landed, std::function<void()> pick) {
    FolderSorter& sorter = FolderSorter::shared();
    // With no screen, a saved sort opens in the "Sorted" window as the shell does it.
    sorter.open = [this, open = std::move(open)](const SortedShootRef& ref) {
      // The captured open hides the member of the same name, hence this->open below for the
      // window.
      if (open) return open(ref.key());
      SortedLibrary::shared().open(ref.key());
      this->open("sorted");
    };
    // The desk's landed runs before the window's own, which the desk never replaces.
    sorter.landed = [this, landed = std::move(landed)] {
      if (landed) landed();
      Q_EMIT sortSheetWanted();
    };
    sorter.pick = std::move(pick);
  };
  links.installTidier = [this](std::function<void()> show) {
    // With no screen, the shell brings the Tidy window forward itself.
    Tidier::shared().show = show ? show : std::function<void()>([this] { open("tidy"); });
  };
  links.tidierShow = [] {
    if (Tidier::shared().show) Tidier::shared().show();
  };
  links.tidyCheckIn = [](const std::filesystem::path& folder) { Tidier::shared().checkIn(folder); };
  links.startRefining = [](const std::filesystem::path& folder) {
    Tidier::shared().startRefining(folder, std::nullopt);
  };
  links.libraryOpen = [](const std::string& path) { SortedLibrary::shared().open(path); };
  links.libraryShowAll = [] { SortedLibrary::shared().showAll(); };
  links.openWindow = [this](const QString& id) { open(id); };
  // A mounted volume with a name goes by that name; other folders go by their last path component.
  // "/photos/trip/" is cut to "/photos/trip" and gives "trip". The size check keeps "/" from
  // becoming empty, and having no file name it is returned as it is.
  links.displayName = [this](const std::filesystem::path& folder) {
    for (const MountedVolume& volume : app_.volumes().volumes())
      if (volume.url == folder && !volume.name.empty()) return volume.name;
    std::string s = folder.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    const std::filesystem::path trimmed(s);
    return trimmed.has_filename() ? trimmed.filename().string() : s;
  };
  deskScreen_ = std::make_unique<DeskScreen>(app_.desk(), std::move(links));
  // Serves as the context object of the two connections below, so they end when the desk screen is
  // destroyed.
  DeskScreen* screen = deskScreen_.get();
  // The iPhone follows the watcher's state and the run's last phone backup.
  connect(&phones, &PhoneWatcher::stateChanged, screen, &DeskScreen::syncPhone);
  // The run reports many fields through one signal; phoneDone is the one that the phone's display
  // depends on.
  connect(&run, &RunModel::fieldChanged, screen, [screen](RunModel::Field field) {
    if (field == RunModel::Field::phoneDone) screen->syncPhone();
  });
}

// The shared sorter and tidier can outlive this object, so hooks that capture it must not stay
// behind. They are cleared after the desk screen is gone, which also covers a hook set during its
// destruction. The windows are deleted here while the engine that made them still exists; one
// already destroyed reads as null through its QPointer, and deleting null does nothing.
AppWindows::~AppWindows() {
  deskScreen_.reset();
  Tidier::shared().show = nullptr;
  FolderSorter::shared().open = nullptr;
  FolderSorter::shared().landed = nullptr;
  for (auto& [id, window] : windows_) delete window.data();
  delete main_.data();
}

// The window gets no QObject parent here, so the caller has to keep it and delete it; the
// destructor does so through main_ and windows_.
QQuickWindow* AppWindows::make(const QString& file) {
  QQmlComponent component(engine_.get(), QUrl("qrc:/qt/qml/Vessik/App/" + file));
  QObject* object = component.create();
  auto* window = qobject_cast<QQuickWindow*>(object);
  // Covers both a component that failed to create anything and a root object that is not a window.
  // In the first case object is null and the delete does nothing.
  if (!window) {
    logLine("the window " + file.toStdString() +
            " could not be made: " + component.errorString().trimmed().toStdString());
    delete object;
    return nullptr;
  }
  return window;
}

// main_ turns null by itself if the window is destroyed, so the next call makes a new one. A
// failed attempt is likewise tried again on the next call.
QQuickWindow* AppWindows::showMain() {
  if (!main_) main_ = make("MainWindow.qml");
  if (main_) main_->show();
  return main_;
}

void AppWindows::bringForward() {
  if (!showMain()) return;
  // showNormal() is kept for the minimized case, as it would also undo a maximized or full-screen
  // state.
  if (main_->windowState() & Qt::WindowMinimized) main_->showNormal();
  main_->raise();
  main_->requestActivate();
  ++raises_["main"];
}

bool AppWindows::open(const QString& id) {
  auto file = windowFiles().find(id);
  if (file == windowFiles().end()) return false;
  // Adds an empty entry on first use. If making the window fails, the entry stays null, window()
  // still reports null and the next open() tries again.
  QPointer<QQuickWindow>& window = windows_[id];
  if (!window) window = make(file->second);
  if (!window) return false;
  window->show();
  window->raise();
  window->requestActivate();
  ++raises_[id];
  return true;
}

// A window that was made and then hidden is still returned; null means it was never made or has
// been destroyed.
QQuickWindow* AppWindows::window(const QString& id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.data();
}

int AppWindows::raises(const QString& id) const {
  auto it = raises_.find(id);
  return it == raises_.end() ? 0 : it->second;
}

// Without a tray, trayMenu_ and tray_ stay null, which hasTray() reports and refreshTray() checks.
void AppWindows::makeTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    logLine("no system tray on this desktop: the tray icon is left out");
    return;
  }
  trayMenu_ = std::make_unique<QMenu>();
  trayMenu_->setTitle("Vessik");
  tray_ = std::make_unique<QSystemTrayIcon>(bellIcon());
  // The icon does not take ownership of the menu. The menu's member is declared before the icon's,
  // so the icon is destroyed first.
  tray_->setContextMenu(trayMenu_.get());
  // Built again just before it opens, so the history and the status lines are current.
  connect(trayMenu_.get(), &QMenu::aboutToShow, this, &AppWindows::refreshTray);
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as the context click that opens the menu, must not bring the
            // window forward.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
              bringForward();
          });
  connect(&app_.run(), &RunModel::notchChanged, this, &AppWindows::refreshTray);
  connect(&app_.history(), &RunStore::historyChanged, this, &AppWindows::refreshTray);
  connect(&NotesWorker::shared(), &NotesWorker::statusChanged, this, &AppWindows::refreshTray);
  // The items do not depend on the commands' enabled flags, so a change there could leave the list
  // equal and the refill skipped. Forgetting the shown items makes the refill happen.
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
  // Points into the history itself, not at a copy, so the facts are meant to last no longer than
  // this call.
  facts.runs = &app_.history().history().runs;
  return vessikMenu(facts);
}

void AppWindows::runTrayCommand(const std::string& command) {
  if (command == "open") {
    bringForward();
    return;
  }
  // Sorting and the sorted folders bring the app forward first.
  if (command == "sortFolder" || command == "sorted") bringForward();
  commands_->trigger(QString::fromStdString(command));
}

// The tooltip is set before the comparison, because the run's state can change it while the items
// stay the same. Equal items leave the menu untouched.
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
        // "open" belongs to the tray and has no entry in the command list, so it is answered here;
        // an id found in neither place is disabled.
        if (command == "open") return true;
        for (const AppCommand& c : commands_->list())
          if (c.id.toStdString() == command) return c.enabled;
        return false;
      });
}

}  // namespace vessik::app
