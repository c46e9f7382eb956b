#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickPaintedItem>
#include <QVariant>

#include "look/speed_train.hpp"

namespace vessik::app {

// The speed train's rail, fill, train and speed lines for a `railWidth`-wide indicator. The
// item reaches 20 beyond the rail on each side so lines at either end are not clipped: place it
// at x −20 with width railWidth + 40. Follows the Clock only while shuttling and shown: a hidden
// train (a sheet's comparing row that is not up) would otherwise ask the window for a frame on
// every tick.
class TrainDrawing : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant progress READ progress WRITE setProgress NOTIFY changed)
  Q_PROPERTY(double railWidth READ railWidth WRITE setRailWidth NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(double trainX READ trainX NOTIFY changed)
  Q_PROPERTY(bool forward READ forward NOTIFY changed)
 public:
  explicit TrainDrawing(QQuickItem* parent = nullptr);
  QVariant progress() const { return progress_; }
  void setProgress(const QVariant& progress);
  double railWidth() const { return railWidth_; }
  void setRailWidth(double width);
  QString label() const { return QString::fromStdString(place_.label); }
  double trainX() const { return place_.x; }
  bool forward() const { return place_.forward; }
  void paint(QPainter* painter) override;
  // Whether it is following the Clock (for tests).
  bool ticking() const { return static_cast<bool>(tick_); }

 Q_SIGNALS:
  void changed();

 private:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void refresh();
  std::optional<double> fraction() const;

  QVariant progress_;
  double railWidth_ = 0;
  TrainPlace place_;
  QMetaObject::Connection tick_;
};

}  // namespace vessik::app
