#include "clock.hpp"

#include <QDateTime>
#include <QJSEngine>

namespace vessik::app {
namespace {
constexpr double kReferenceSince1970 = 978307200.0;
}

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
  timer_.start();
}

void ClockSingleton::tick() {
  const double seconds = QDateTime::currentMSecsSinceEpoch() / 1000.0 - kReferenceSince1970;
  if (seconds == now_) return;
  now_ = seconds;
  emit nowChanged();
}

}  // namespace vessik::app
