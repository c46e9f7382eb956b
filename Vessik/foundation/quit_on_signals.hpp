#pragma once
// SIGINT, SIGTERM and SIGHUP (a terminal closing, the desktop logging out) quit the application
// the way its Quit does, so its work is stopped and waited for rather than cut off mid-file.

#include <QCoreApplication>

namespace vessik::app {

/// Installs the handlers; call it once, on the GUI thread, after the application is made. A
/// signal only writes to a pipe; the application's loop reads it and quits. Logs a line and
/// leaves the signals' default actions when the pipe cannot be made.
void quitOnSignals(QCoreApplication& application);

}  // namespace vessik::app
