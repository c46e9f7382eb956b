/*
 * Turns clock ticks into a map of animated values for QML. Setters store their property and, once
 * the component is complete, call start() or stop(); update() then works out the elapsed time and
 * show() publishes the values. The clock connection exists only while running.
 */
#include "motion_player.hpp"

#include <limits>

#include "look/motion_timeline.hpp"
#include "qml/clock.hpp"

namespace vessik::app {

MotionPlayer::MotionPlayer(QObject* parent) : QObject(parent) {}

void MotionPlayer::setMotion(const QString& motion) {
  if (motion == motion_) return;
  motion_ = motion;
  timeline_ = motionTimeline(motion.toStdString());
  Q_EMIT motionChanged();
  // QML sets initial properties in no promised order, so nothing plays before componentComplete().
  if (complete_) {
    stop();
    update();
  }
}

void MotionPlayer::setTrigger(const QVariant& trigger) {
  if (trigger == trigger_) return;
  trigger_ = trigger;
  Q_EMIT triggerChanged();
  if (complete_ && enabled_ && timeline_ && !timeline_->loops) start();
}

void MotionPlayer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Q_EMIT enabledChanged();
  if (!enabled_) stop();
  if (complete_) update();
}

void MotionPlayer::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  Q_EMIT activeChanged();
  if (!complete_ || !timeline_ || !timeline_->loops) return;
  if (active_) {
    start();
  } else {
    stop();
    update();
  }
}

void MotionPlayer::setDelay(double delay) {
  if (delay == delay_) return;
  delay_ = delay;
  Q_EMIT delayChanged();
}

void MotionPlayer::setResting(bool resting) {
  if (resting == resting_) return;
  resting_ = resting;
  Q_EMIT restingChanged();
  if (running_) {
    // start() keeps an existing connection, so the one to the other clock signal must go first.
    // Playback begins again because the two clock times are not interchangeable.
    if (tick_) disconnect(tick_);
    tick_ = {};
    start();
  }
}

double MotionPlayer::clockTime() const {
  const ClockSingleton* clock = ClockSingleton::instance();
  return resting_ ? clock->rest() : clock->now();
}

void MotionPlayer::componentComplete() {
  complete_ = true;
  if (timeline_ && timeline_->loops && active_) {
    start();
  } else {
    update();
  }
}

void MotionPlayer::start() {
  ClockSingleton* clock = ClockSingleton::instance();
  // With the clock at 100 and a delay of 2 a loop starts at 102: at 101 elapsed is -1 and it holds
  // its first values, at 103 it shows second 1.
  startedAt_ = clockTime() + (timeline_ && timeline_->loops ? delay_ : 0);
  if (!tick_) {
    tick_ = resting_ ? connect(clock, &ClockSingleton::restChanged, this, &MotionPlayer::update)
                     : connect(clock, &ClockSingleton::nowChanged, this, &MotionPlayer::update);
  }
  // Must precede update(), which would otherwise show the resting values.
  setRunning(true);
  update();
}

// Leaves the values as they are; callers follow it with update() or show().
void MotionPlayer::stop() {
  if (tick_) disconnect(tick_);
  tick_ = {};
  setRunning(false);
  if (started_) {
    started_ = false;
    Q_EMIT startedChanged();
  }
}

void MotionPlayer::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  Q_EMIT runningChanged();
}

void MotionPlayer::update() {
  if (!timeline_) return;
  if (!running_) {
    // At rest: a loop shows its start, a one-shot the end of its timeline.
    show(timeline_->loops ? 0 : std::numeric_limits<double>::infinity());
    return;
  }
  const double elapsed = clockTime() - startedAt_;
  if (timeline_->loops) {
    const bool started = elapsed >= 0;
    if (started != started_) {
      started_ = started;
      Q_EMIT startedChanged();
    }
    show(started ? elapsed : 0);
    return;
  }
  if (elapsed >= timeline_->duration()) {
    // Disconnects first, then infinity settles the timeline on its end values, however late the
    // tick came.
    stop();
    show(std::numeric_limits<double>::infinity());
    return;
  }
  show(elapsed);
}

void MotionPlayer::show(double seconds) {
  QVariantMap values;
  for (const auto& [name, value] : timeline_->valuesAt(seconds)) {
    values.insert(QString::fromStdString(name), value);
  }
  // Equal maps are dropped so bindings do not run again for nothing.
  if (values == values_) return;
  values_ = values;
  Q_EMIT valuesChanged();
}

}  // namespace vessik::app
