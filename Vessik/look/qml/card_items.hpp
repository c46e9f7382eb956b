#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickPaintedItem>

namespace vessik::app {

// The memory card's body (outline filled and edged), stretched to the item's size.
class CardBody : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
 public:
  explicit CardBody(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
};

}  // namespace vessik::app
