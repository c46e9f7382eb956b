#pragma once
// The tool's waits on the event loop.

#include <QCoreApplication>
#include <QTimer>

namespace vessik::app {

/// Handles what comes within ms, blocking until the first event or ms: a timed processEvents
/// never blocks, and spun a core against the work the tool waited for.
inline void handleEventsWithin(int ms) {
  QTimer end;
  end.setSingleShot(true);
  end.start(ms);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vessik::app
