#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace vessik::app {

// What an item tells the layout check (vessik-snapshot --check-layout) about itself.
class LayoutCheckAttached : public QObject {
  Q_OBJECT
  // True where the item and everything inside it may run past its box, its clipping parent or
  // the window, may be elided, or may scroll without an indicator: a marquee, a card sliding in
  // from outside, a name the design lets shorten.
  Q_PROPERTY(bool mayOverflow READ mayOverflow WRITE setMayOverflow NOTIFY mayOverflowChanged)
 public:
  using QObject::QObject;
  bool mayOverflow() const { return mayOverflow_; }
  void setMayOverflow(bool on);

 Q_SIGNALS:
  void mayOverflowChanged();

 private:
  bool mayOverflow_ = false;
};

// `LayoutCheck.mayOverflow: true` in QML.
class LayoutCheck : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("LayoutCheck only attaches")
  QML_ATTACHED(LayoutCheckAttached)
 public:
  static LayoutCheckAttached* qmlAttachedProperties(QObject* object);
};

}  // namespace vessik::app
