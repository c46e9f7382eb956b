// vessik: the desktop application. Builds the app's models in their order, then shows the main
// window, the tray icon and the menus. A second start in the same session brings the running app
// forward and leaves before any store is read.
//
// VESSIK_QUIT_AFTER_FIRST_FRAME set in the environment: print the time to the first frame and
// quit (smoke test and start-up benchmark).

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <cstdio>

#include "Vessik/app/app_windows.hpp"
#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/app/resources.hpp"
#include "Vessik/app/scene_graph.hpp"
#include "Vessik/app/single_instance.hpp"
#include "Vessik/app/vessik_app.hpp"
#include "Vessik/foundation/app_id.hpp"
#include "Vessik/foundation/quit_on_signals.hpp"
#include "engine/core/log.hpp"
#include "engine/core/open_files.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/user_locale.hpp"
#include "look/app_icon.hpp"
#include "qml/appearance.hpp"

namespace {

// A platform named outright counts (offscreen included); else an X11 or Wayland display.
bool hasDisplay() {
  return !qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty() ||
         !qEnvironmentVariable("DISPLAY").isEmpty() ||
         !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceLaunch;
  sinceLaunch.start();
  vessik::raiseOpenFileLimit();
  vessik::followUserLocale();
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "vessik: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY, or "
                 "QT_QPA_PLATFORM=offscreen)\n");
    return 1;
  }
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName("Vessik");
  // The windows' class (StartupWMClass in the launcher) and, on Wayland, their app id.
  QCoreApplication::setApplicationName("Vessik");
  QGuiApplication::setDesktopFileName(vessik::app::appId);

  using namespace vessik::app;
  SingleInstance instance(SingleInstance::runtimeFolder());
  switch (instance.claim()) {
    case SingleInstance::Start::forwarded:
      return 0;
    case SingleInstance::Start::unanswered:
      return 1;
    case SingleInstance::Start::first:
    case SingleInstance::Start::unchecked:
      break;
  }
  QGuiApplication::setWindowIcon(appIcon());
  vessik::app::quitOnSignals(application);
  // Without a bus the app still starts; it only says what it goes without.
  if (!QDBusConnection::sessionBus().isConnected()) {
    vessik::logLine(
        "no session bus: the desktop's appearance and reduce-motion settings are not "
        "followed");
  }
  if (!QDBusConnection::systemBus().isConnected()) {
    vessik::logLine("no system bus: the computer is not kept awake during long work");
  }
  followDesktopSettings();
  chooseSceneGraph();
  VessikApp app(StartupParts::system(application.arguments(), resourcesFolder()));
  AppWindows windows(app);
  QObject::connect(&instance, &SingleInstance::forwardWanted, &windows, &AppWindows::bringForward);
  // With a tray icon the app lives on after its windows close, as a menu-bar extra does.
  application.setQuitOnLastWindowClosed(!windows.hasTray());
  QQuickWindow* main = windows.showMain();
  if (!main) return 1;

  if (qEnvironmentVariableIsSet("VESSIK_QUIT_AFTER_FIRST_FRAME")) {
    QObject::connect(
        main, &QQuickWindow::frameSwapped, &application,
        [&] {
          std::printf("first frame %lld ms\n", static_cast<long long>(sinceLaunch.elapsed()));
          std::fflush(stdout);
          QCoreApplication::quit();
        },
        Qt::QueuedConnection);
  }
  // The models and the application are still here while their work is stopped and waited for.
  return vessik::leaveProcess(application.exec());
}
