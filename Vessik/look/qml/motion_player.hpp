#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantMap>

namespace vessik::app {

struct Timeline;

// Plays one named timeline from the Clock. A one-shot plays once from the start on every change
// of `trigger` (compared by equality; the first value only sets it) while `enabled`, then rests
// at its end; a change while it plays starts it again. A loop plays while `active` and shows its
// start values otherwise; `delay` holds a loop's start back by that many seconds. It follows the
// clock only while something moves. A `resting` player (a slow loop on a screen at rest, like a
// sleeping mascot's breath) steps on the Clock's resting time, a few times a second, so a
// screen at rest does not draw every frame.
class MotionPlayer : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QString motion READ motion WRITE setMotion NOTIFY motionChanged)
  Q_PROPERTY(QVariant trigger READ trigger WRITE setTrigger NOTIFY triggerChanged)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  Q_PROPERTY(double delay READ delay WRITE setDelay NOTIFY delayChanged)
  Q_PROPERTY(bool resting READ resting WRITE setResting NOTIFY restingChanged)
  Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)
  Q_PROPERTY(bool started READ started NOTIFY startedChanged)
 public:
  explicit MotionPlayer(QObject* parent = nullptr);

  QString motion() const { return motion_; }
  void setMotion(const QString& motion);
  QVariant trigger() const { return trigger_; }
  void setTrigger(const QVariant& trigger);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool active() const { return active_; }
  void setActive(bool active);
  double delay() const { return delay_; }
  void setDelay(double delay);
  bool resting() const { return resting_; }
  void setResting(bool resting);
  QVariantMap values() const { return values_; }
  bool running() const { return running_; }
  bool started() const { return started_; }

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void motionChanged();
  void triggerChanged();
  void enabledChanged();
  void activeChanged();
  void delayChanged();
  void restingChanged();
  void valuesChanged();
  void runningChanged();
  void startedChanged();

 private:
  void start();
  void stop();
  void update();
  void setRunning(bool running);
  void show(double seconds);
  double clockTime() const;

  QString motion_;
  const Timeline* timeline_ = nullptr;
  QVariant trigger_;
  bool enabled_ = true;
  bool active_ = false;
  double delay_ = 0;
  bool resting_ = false;
  bool complete_ = false;
  bool running_ = false;
  bool started_ = false;
  double startedAt_ = 0;
  QVariantMap values_;
  QMetaObject::Connection tick_;
};

}  // namespace vessik::app
