#pragma once
// Models and stores live on the GUI thread only.

#include <QCoreApplication>
#include <QThread>

namespace vessik::app {

/// Aborts a debug build when called off the application's thread (or before the application
/// object exists, when it cannot tell).
inline void assertGuiThread() {
  Q_ASSERT_X(!QCoreApplication::instance() ||
                 QThread::currentThread() == QCoreApplication::instance()->thread(),
             "vessik::app", "called off the GUI thread");
}

}  // namespace vessik::app
