/*
 * Carries a signal from its handler to the event loop over a socket pair, because
 * QCoreApplication::quit must not be called inside a signal handler.
 */
#include "Vessik/foundation/quit_on_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "engine/core/log.hpp"

namespace vessik::app {

namespace {

// Global because a handler receives no context. It is set before the handlers are installed, so
// they never see -1.
int signalWriteEnd = -1;

void onSignal(int) {
  const char byte = 1;
  // Async-signal-safe; a full pipe already holds a quit.
  [[maybe_unused]] const auto written = ::write(signalWriteEnd, &byte, 1);
}

}  // namespace

void quitOnSignals(QCoreApplication& application) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
    logLine("signals will end the app without stopping its work: no pipe for them");
    return;
  }
  signalWriteEnd = ends[1];
  auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, [ends, &application] {
    char bytes[16];
    // Empties the socket, or the notifier would fire again. The non-blocking end makes the last
    // read fail instead of stalling the loop.
    while (::read(ends[0], bytes, sizeof bytes) > 0) {
    }
    application.quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace vessik::app
