#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQuickItem>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// The haptic performer: Linux desktops have none, so a tap is only counted (tests read the
// count).
class HapticsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Haptics)
  QML_SINGLETON
  Q_PROPERTY(int taps READ taps NOTIFY tapped)
 public:
  explicit HapticsSingleton(QObject* parent) : QObject(parent) {}
  static HapticsSingleton* create(QQmlEngine*, QJSEngine*);
  static HapticsSingleton* instance();
  int taps() const { return taps_; }
  // The level-change tap, at once.
  Q_INVOKABLE void levelChange();

 Q_SIGNALS:
  void tapped();

 private:
  int taps_ = 0;
};

// A verdict's words for QML, from its case name ("clearCard" …) and copies.
class VerdictsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Verdicts)
  QML_SINGLETON
 public:
  explicit VerdictsSingleton(QObject* parent) : QObject(parent) {}
  static VerdictsSingleton* create(QQmlEngine*, QJSEngine*);
  Q_INVOKABLE bool known(const QString& kind) const;
  Q_INVOKABLE QString word(const QString& kind, int copies) const;
  Q_INVOKABLE QString subLine(const QString& kind, int copies) const;
  Q_INVOKABLE QString symbol(const QString& kind) const;
  // "good", "caution" or "failure".
  Q_INVOKABLE QString tone(const QString& kind) const;
  Q_INVOKABLE bool isClear(const QString& kind) const;
  Q_INVOKABLE QString paperInk(const QString& kind) const;
};

// Reserves room for its one child drawn rotated by `degrees` (the child rotates itself), and
// gives the child a width whose rotated box fits the slot's width when it can.
class RotatedSlot : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double degrees READ degrees WRITE setDegrees NOTIFY degreesChanged)
 public:
  explicit RotatedSlot(QQuickItem* parent = nullptr);
  double degrees() const { return degrees_; }
  void setDegrees(double degrees);

 Q_SIGNALS:
  void degreesChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;

 private:
  QQuickItem* child() const;
  double degrees_ = 0;
};

}  // namespace vessik::app
