#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QTimer>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// The time views animate from, in seconds since 2001-01-01T00:00:00Z. Live, it follows the
// system clock and ticks about once a frame; tests and the snapshot tool stop it and set the
// time themselves, so nothing waits on real time.
class ClockSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Clock)
  QML_SINGLETON
  Q_PROPERTY(double now READ now NOTIFY nowChanged)
  Q_PROPERTY(bool live READ live NOTIFY liveChanged)
 public:
  static ClockSingleton* instance();
  static ClockSingleton* create(QQmlEngine*, QJSEngine*);

  // Live and unwatched, the time is read afresh at each call.
  double now() const;
  bool live() const { return live_; }

  // Stops following the system clock and holds `seconds` until told otherwise.
  Q_INVOKABLE void setNow(double seconds);
  Q_INVOKABLE void advance(double seconds) { setNow(now_ + seconds); }
  // Follows the system clock again.
  void goLive();
  // Whether the frame timer runs: only while live and something watches `now`.
  bool ticking() const { return timer_.isActive(); }

 signals:
  void nowChanged();
  void liveChanged();

 protected:
  void connectNotify(const QMetaMethod& signal) override;

 private:
  ClockSingleton();
  void tick();

  double now_ = 0;
  bool live_ = false;
  QTimer timer_;
};

}  // namespace vessik::app
