#include "clock.hpp"

#include <QDateTime>
#include <QJSEngine>
#include <QMetaMethod>

namespace vessik::app {
namespace {
constexpr double kReferenceSince1970 = 978307200.0;

double systemSeconds() {
  return QDateTime::currentMSecsSinceEpoch() / 1000.0 - kReferenceSince1970;
}
}  // namespace

ClockSingleton::ClockSingleton() {
  timer_.setInterval(16);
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
    emit liveChanged();
  }
  if (seconds == now_) return;
  now_ = seconds;
  emit nowChanged();
}

void ClockSingleton::goLive() {
  if (!live_) {
    live_ = true;
    emit liveChanged();
  }
  tick();
  if (isSignalConnected(QMetaMethod::fromSignal(&ClockSingleton::nowChanged))) timer_.start();
}

double ClockSingleton::now() const {
  if (live_ && !timer_.isActive()) return systemSeconds();
  return now_;
}

// The frame timer runs only while something watches the time, so an idle app does not wake.
void ClockSingleton::connectNotify(const QMetaMethod& signal) {
  if (signal == QMetaMethod::fromSignal(&ClockSingleton::nowChanged) && live_ &&
      !timer_.isActive()) {
    now_ = systemSeconds();  // no signal while the connection is being made
    timer_.start();
  }
}

void ClockSingleton::tick() {
  const double seconds = systemSeconds();
  if (seconds != now_) {
    now_ = seconds;
    emit nowChanged();
  }
  if (!isSignalConnected(QMetaMethod::fromSignal(&ClockSingleton::nowChanged))) timer_.stop();
}

}  // namespace vessik::app
