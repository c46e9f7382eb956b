#pragma once
// The code-and-agent trace for QML (`Trace`): the switch, the moments newest last, and the feed's
// accessibility label. Follows the shared trace unless a test or the snapshot tool points it at
// another one.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

class DemoTrace;

class TraceBridge : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Trace)
  QML_SINGLETON
  Q_PROPERTY(bool isOn READ isOn WRITE setOn NOTIFY isOnChanged)
  /// Each {id, worker ("code" or "agent"), text, live, and key while it has one}, oldest first.
  Q_PROPERTY(QVariantList moments READ moments NOTIFY momentsChanged)
  /// "Code and agent demo" without moments, else the newest moment's word, ": " and its text.
  Q_PROPERTY(QString feedLabel READ feedLabel NOTIFY momentsChanged)

 public:
  static TraceBridge* instance();
  static TraceBridge* create(QQmlEngine*, QJSEngine*);

  /// Follows trace from now on (the shared one until this is called).
  void follow(DemoTrace& trace);
  DemoTrace& trace() const { return *trace_; }

  bool isOn() const;
  void setOn(bool on);
  QVariantList moments() const;
  QString feedLabel() const;

  /// Posts a finished moment whatever the switch says (tests and the snapshot tool).
  Q_INVOKABLE void post(const QString& worker, const QString& text);
  /// Whether a live moment by `worker` has a key beginning with `keyPrefix`.
  Q_INVOKABLE bool hasLiveMoment(const QString& worker, const QString& keyPrefix) const;
  /// While on: settles the key and posts a live moment under it.
  Q_INVOKABLE void begin(const QString& key, const QString& worker, const QString& text);
  /// Every live moment with this key stops being live.
  Q_INVOKABLE void settle(const QString& key);

 Q_SIGNALS:
  void isOnChanged();
  void momentsChanged();

 private:
  TraceBridge();

  DemoTrace* trace_ = nullptr;
};

}  // namespace vessik::app
