#pragma once
// CircleMask: fills what lies outside the circle inscribed in the item with `color` (the page
// behind), so a picture under it shows round: the software renderer clips only to rectangles.

#include <QColor>
#include <QQmlEngine>
#include <QQuickPaintedItem>

namespace vessik::app {

class CircleMask : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit CircleMask(QQuickItem* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void colorChanged();

 private:
  QColor color_ = Qt::black;
};

}  // namespace vessik::app
