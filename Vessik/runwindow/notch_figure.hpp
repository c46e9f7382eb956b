#pragma once
// The pill's badge for a carry or a greeting: the mascot 39 wide, hanging from the top of a
// 26 × 26 circle that leaves its head in view.

#include <QtQml/qqmlregistration.h>

#include <QQuickPaintedItem>

#include "Vessik/foundation/vessik_look.hpp"

namespace vessik::app {

class NotchFigure : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vessik::app::VessikLook look READ look WRITE setLook NOTIFY lookChanged)
 public:
  explicit NotchFigure(QQuickItem* parent = nullptr);
  VessikLook look() const { return look_; }
  void setLook(const VessikLook& look);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void lookChanged();

 private:
  VessikLook look_;
};

}  // namespace vessik::app
