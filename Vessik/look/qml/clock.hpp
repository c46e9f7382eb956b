#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QTimer>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// The time views animate from, in seconds since 2001-01-01T00:00:00Z. Live, it follows the
// system clock and ticks about once a frame, but only while a window of the app can be seen:
// with every window hidden or minimized nothing it drives could be seen moving, so it rests
// until a window is shown again. `rest` is the same time moved on about every kRestStep, for
// the slow motions of a screen at rest (a sleeping mascot's breath and letters, a placeholder's
// pulse): while only those watch, the clock wakes at that rate instead of every frame, so a
// screen at rest draws a few small frames a second. Tests and the snapshot tool stop it and set
// the time themselves (then `rest` equals `now`), so nothing waits on real time.
class ClockSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Clock)
  QML_SINGLETON
  Q_PROPERTY(double now READ now NOTIFY nowChanged)
  Q_PROPERTY(double rest READ rest NOTIFY restChanged)
  Q_PROPERTY(bool live READ live NOTIFY liveChanged)
 public:
  // The resting time's step, in seconds: a letter drifting 13 points a second moves about one
  // point a step.
  static constexpr double kRestStep = 1.0 / 12;

  static ClockSingleton* instance();
  static ClockSingleton* create(QQmlEngine*, QJSEngine*);

  // Live and unwatched, the time is read afresh at each call.
  double now() const;
  double rest() const;
  bool live() const { return live_; }

  // Stops following the system clock and holds `seconds` until told otherwise.
  Q_INVOKABLE void setNow(double seconds);
  Q_INVOKABLE void advance(double seconds) { setNow(now_ + seconds); }
  // Follows the system clock again.
  void goLive();
  // Whether the timer runs: only while live, something watches the time and a window can be
  // seen; once a frame when `now` is watched, at the resting rate when only `rest` is.
  bool ticking() const { return timer_.isActive(); }
  int tickInterval() const { return timer_.interval(); }
  // Whether it rests until a window is shown.
  bool waitingForAWindow() const { return waiting_; }

 Q_SIGNALS:
  void nowChanged();
  void restChanged();
  void liveChanged();

 protected:
  void connectNotify(const QMetaMethod& signal) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ClockSingleton();
  void tick();
  void startTicking();
  void waitForAWindow();
  void stopWaiting();
  bool watched(bool frames) const;
  static int restInterval();

  double now_ = 0;
  double rest_ = 0;
  bool live_ = false;
  bool waiting_ = false;
  QTimer timer_;
};

}  // namespace vessik::app
