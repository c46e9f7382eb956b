#include "clock.hpp"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QMetaMethod>
#include <QWindow>
#include <cmath>

namespace vessik::app {
namespace {
constexpr double kReferenceSince1970 = 978307200.0;
constexpr int kFrameInterval = 16;

double systemSeconds() {
  return QDateTime::currentMSecsSinceEpoch() / 1000.0 - kReferenceSince1970;
}

// Whether any window of the app can be seen. Without a GUI application nothing is drawn, so the
// time simply runs.
bool aWindowIsSeen() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
  const auto windows = QGuiApplication::topLevelWindows();
  for (QWindow* window : windows) {
    if (window->isExposed() && window->visibility() != QWindow::Minimized) return true;
  }
  return false;
}
}  // namespace

ClockSingleton::ClockSingleton() {
  timer_.setInterval(kFrameInterval);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ClockSingleton::tick);
  goLive();
}

ClockSingleton* ClockSingleton::instance() {
  static ClockSingleton* shared = new ClockSingleton;
  return shared;
}

ClockSingleton* ClockSingleton::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
  return instance();
}

void ClockSingleton::setNow(double seconds) {
  if (live_) {
    live_ = false;
    timer_.stop();
    Q_EMIT liveChanged();
  }
  if (seconds == now_) return;
  now_ = seconds;
  rest_ = seconds;  // held, the resting time is the time itself
  Q_EMIT nowChanged();
  Q_EMIT restChanged();
}

void ClockSingleton::goLive() {
  if (!live_) {
    live_ = true;
    Q_EMIT liveChanged();
  }
  tick();
  startTicking();
}

double ClockSingleton::now() const {
  if (live_ && !timer_.isActive()) return systemSeconds();
  return now_;
}

double ClockSingleton::rest() const {
  if (live_ && !timer_.isActive()) return systemSeconds();
  return rest_;
}

// Woken once a step while only resting motions watch, so each step is one even frame.
int ClockSingleton::restInterval() { return static_cast<int>(std::lround(kRestStep * 1000)); }

// Counted, not flagged: QML marks a signal connected for good once a binding reads it, while
// the count follows the bindings that still watch.
bool ClockSingleton::watched(bool frames) const {
  return frames ? receivers(SIGNAL(nowChanged())) > 0 : receivers(SIGNAL(restChanged())) > 0;
}

// Ticks once a frame while anything watches the time, else at the resting rate while only
// resting motions watch it, else not at all.
void ClockSingleton::startTicking() {
  if (!live_ || waiting_) return;  // a shown window starts it again
  const bool frames = watched(true);
  if (!frames && !watched(false)) {
    timer_.stop();
    return;
  }
  const int interval = frames ? kFrameInterval : restInterval();
  if (timer_.isActive() && timer_.interval() == interval) return;
  timer_.start(interval);
}

// Every window is hidden or minimized: stop until one is exposed again.
void ClockSingleton::waitForAWindow() {
  timer_.stop();
  if (waiting_) return;
  waiting_ = true;
  QCoreApplication::instance()->installEventFilter(this);
}

void ClockSingleton::stopWaiting() {
  if (!waiting_) return;
  waiting_ = false;
  QCoreApplication::instance()->removeEventFilter(this);
}

bool ClockSingleton::eventFilter(QObject* watchedObject, QEvent* event) {
  if (waiting_ && (event->type() == QEvent::Expose || event->type() == QEvent::Show ||
                   event->type() == QEvent::WindowStateChange)) {
    // Exposure is settled once the event has been handled: look again after it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!waiting_ || !aWindowIsSeen()) return;
          stopWaiting();
          if (!live_) return;
          tick();
          startTicking();
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watchedObject, event);
}

// The timer runs only while something watches the time, so an idle app does not wake.
void ClockSingleton::connectNotify(const QMetaMethod& signal) {
  const bool frames = signal == QMetaMethod::fromSignal(&ClockSingleton::nowChanged);
  const bool resting = signal == QMetaMethod::fromSignal(&ClockSingleton::restChanged);
  if (!(frames || resting) || !live_) return;
  if (!timer_.isActive()) {
    // No signal while the connection is being made.
    now_ = systemSeconds();
    rest_ = now_;
  }
  if (waiting_) return;  // a shown window starts it
  // The connection is not counted yet while it is being made: start for this signal, and let
  // the next tick settle the rate on who watches.
  if (frames && (!timer_.isActive() || timer_.interval() != kFrameInterval)) {
    timer_.start(kFrameInterval);
  } else if (resting && !timer_.isActive()) {
    timer_.start(restInterval());
  }
}

void ClockSingleton::tick() {
  if (live_ && !aWindowIsSeen()) {
    waitForAWindow();
    return;
  }
  stopWaiting();
  const double seconds = systemSeconds();
  if (seconds != now_) {
    now_ = seconds;
    Q_EMIT nowChanged();
  }
  // A step on, or nearly (a resting tick may come a little early): ticking once a frame, the
  // resting time moves every few frames. A clock set back moves it at once.
  if (seconds < rest_ || seconds - rest_ >= kRestStep * 0.75) {
    rest_ = seconds;
    Q_EMIT restChanged();
  }
  if (timer_.isActive()) startTicking();  // who watches may have changed
}

}  // namespace vessik::app
