// vessik: the desktop application. Builds the app's models in their order, then shows the main
// window, the tray icon and the menus.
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
#include "Vessik/app/vessik_app.hpp"
#include "Vessik/foundation/quit_on_signals.hpp"
#include "engine/core/log.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/user_locale.hpp"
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
  vessik::followUserLocale();
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "vessik: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY, or "
                 "QT_QPA_PLATFORM=offscreen)\n");
    return 1;
  }
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName("Vessik");
  QCoreApplication::setApplicationName("Vessik");
  vessik::app::quitOnSignals(application);

  using namespace vessik::app;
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
