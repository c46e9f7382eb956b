#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantList>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// The shared animations for QML. Durations are milliseconds (a spring's: its settling time) and
// drop to 0 while motion is reduced; curves are QML BezierSpline lists.
class MotionsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Motions)
  QML_SINGLETON
  Q_PROPERTY(int hoverEase READ hoverEase NOTIFY reducedChanged)
  Q_PROPERTY(int settle READ settle NOTIFY reducedChanged)
  Q_PROPERTY(int slowEase READ slowEase NOTIFY reducedChanged)
  Q_PROPERTY(QVariantList hoverEaseCurve READ hoverEaseCurve CONSTANT)
  Q_PROPERTY(QVariantList settleCurve READ settleCurve CONSTANT)
  Q_PROPERTY(QVariantList slowEaseCurve READ slowEaseCurve CONSTANT)
  Q_PROPERTY(QVariantList hubHeadings READ hubHeadings CONSTANT)
 public:
  explicit MotionsSingleton(QObject* parent);
  static MotionsSingleton* create(QQmlEngine*, QJSEngine*);

  int hoverEase() const { return duration("hoverEase"); }
  int settle() const { return duration("settle"); }
  int slowEase() const { return duration("slowEase"); }
  QVariantList hoverEaseCurve() const { return curve("hoverEase"); }
  QVariantList settleCurve() const { return curve("settle"); }
  QVariantList slowEaseCurve() const { return curve("slowEase"); }
  QVariantList hubHeadings() const;

  Q_INVOKABLE int duration(const QString& name) const;
  Q_INVOKABLE QVariantList curve(const QString& name) const;
  // Where a motion stands `seconds` after it started (1 at once under reduced motion).
  Q_INVOKABLE double progress(const QString& name, double seconds) const;

 Q_SIGNALS:
  void reducedChanged();
};

}  // namespace vessik::app
