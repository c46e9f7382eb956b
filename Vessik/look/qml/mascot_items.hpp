#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>

#include "Vessik/foundation/vessik_look.hpp"

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// VessikLook as a QML value type: look.hat, look.face, look.hair, look.outfit (stored values).
struct VessikLookForeign {
  Q_GADGET
  QML_FOREIGN(vessik::app::VessikLook)
  QML_VALUE_TYPE(vessikLook)
};

// Looks for QML: made from stored values, drawn at random, and the figure's spoken label.
class MascotSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Mascot)
  QML_SINGLETON
  Q_PROPERTY(vessik::app::VessikLook firstRunLook READ firstRunLook CONSTANT)
 public:
  explicit MascotSingleton(QObject* parent) : QObject(parent) {}
  static MascotSingleton* create(QQmlEngine*, QJSEngine*);

  VessikLook firstRunLook() const { return {}; }
  // A look from {hat, face, hair, outfit}; the first-run look when any part is missing or no case.
  Q_INVOKABLE vessik::app::VessikLook look(const QVariantMap& parts) const;
  Q_INVOKABLE vessik::app::VessikLook random() const;
  Q_INVOKABLE QString label(const vessik::app::VessikLook& look, bool asleep) const;
};

// The figure's drawing at one pose, filling the item (width × 4/3 of it high).
class FigureDrawing : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vessik::app::VessikLook look READ look WRITE setLook NOTIFY changed)
  Q_PROPERTY(bool asleep READ asleep WRITE setAsleep NOTIFY changed)
  Q_PROPERTY(double armAngle READ armAngle WRITE setArmAngle NOTIFY changed)
  Q_PROPERTY(double tipAngle READ tipAngle WRITE setTipAngle NOTIFY changed)
  Q_PROPERTY(double tipX READ tipX WRITE setTipX NOTIFY changed)
  Q_PROPERTY(double tipY READ tipY WRITE setTipY NOTIFY changed)
 public:
  explicit FigureDrawing(QQuickItem* parent = nullptr);
  VessikLook look() const { return look_; }
  void setLook(const VessikLook& look);
  bool asleep() const { return pose_.asleep; }
  void setAsleep(bool asleep);
  double armAngle() const { return pose_.armAngle; }
  void setArmAngle(double angle);
  double tipAngle() const { return pose_.tipAngle; }
  void setTipAngle(double angle);
  double tipX() const { return pose_.tipX; }
  void setTipX(double x);
  double tipY() const { return pose_.tipY; }
  void setTipY(double y);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  VessikLook look_;
  struct {
    bool asleep = false;
    double armAngle = 0, tipAngle = 0, tipX = 0, tipY = 0;
  } pose_;
};

// The desk bell stretched to the item, painted by paintBellIcon; hidden from accessibility by
// its users.
class BellIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor dome READ dome WRITE setDome NOTIFY changed)
  Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY changed)
 public:
  explicit BellIcon(QQuickItem* parent = nullptr);
  QColor dome() const { return dome_; }
  void setDome(const QColor& c);
  QColor base() const { return base_; }
  void setBase(const QColor& c);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  QColor dome_ = Qt::black;
  QColor base_ = Qt::black;
};

// The desk's body: a fill with a band along its top, clipped to continuous corners of
// `topRadius` above and `bottomRadius` below, with an inner border.
class DeskPanel : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
  Q_PROPERTY(QColor bandColor MEMBER bandColor_ NOTIFY changed)
  Q_PROPERTY(double bandHeight MEMBER bandHeight_ NOTIFY changed)
  Q_PROPERTY(QColor borderColor MEMBER borderColor_ NOTIFY changed)
  Q_PROPERTY(double topRadius MEMBER topRadius_ NOTIFY changed)
  Q_PROPERTY(double bottomRadius MEMBER bottomRadius_ NOTIFY changed)
 public:
  explicit DeskPanel(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  QColor color_ = Qt::white;
  QColor bandColor_ = Qt::transparent;
  double bandHeight_ = 0;
  QColor borderColor_ = Qt::transparent;
  double topRadius_ = 0;
  double bottomRadius_ = 0;
};

}  // namespace vessik::app
