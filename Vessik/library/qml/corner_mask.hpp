#pragma once
// CornerMask: fills what lies outside a rounded rectangle with continuous corners in `color`
// (the page behind), so a picture under it shows rounded: the software renderer clips only to
// rectangles.

#include <QColor>
#include <QQmlEngine>
#include <QQuickPaintedItem>

namespace vessik::app {

class CornerMask : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)

 public:
  explicit CornerMask(QQuickItem* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  double radius() const { return radius_; }
  void setRadius(double radius);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  QColor color_ = Qt::black;
  double radius_ = 10;
};

}  // namespace vessik::app
