#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

namespace vessik::app {

// Sets its children side by side at their implicit sizes, top-aligned, and wraps onto a new line
// when the next one would pass its width; `spacing` is the gap between neighbours and between
// lines. Its implicit size is what the lines take: the widest line (wider than the width when
// one child alone is) by the lines' heights. Without a width of its own it keeps one line.
class FlowRowItem : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(FlowRow)
  Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
 public:
  explicit FlowRowItem(QQuickItem* parent = nullptr);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);

 Q_SIGNALS:
  void spacingChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;

 private:
  void watch(QQuickItem* child);
  double spacing_ = 0;
};

}  // namespace vessik::app
