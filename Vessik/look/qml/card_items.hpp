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

// The whole memory card through the kit's painter, at its design size (200 × 260) scaled to the
// item's width.
class CardFace : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString model READ model WRITE setModel NOTIFY changed)
  Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY changed)
 public:
  explicit CardFace(QQuickItem* parent = nullptr);
  QString name() const { return name_; }
  QString model() const { return model_; }
  QString details() const { return details_; }
  void setName(const QString& value);
  void setModel(const QString& value);
  void setDetails(const QString& value);
  void paint(QPainter* painter) override;
 Q_SIGNALS:
  void changed();

 private:
  QString name_, model_, details_;
};

// The phone through the kit's painter (120 × 236 scaled to the item's width), its screen by name:
// "trust", "grid", "locked" or "done"; `dark` picks the appearance of its symbols.
class PhoneFace : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
 public:
  explicit PhoneFace(QQuickItem* parent = nullptr);
  QString screen() const { return screen_; }
  bool dark() const { return dark_; }
  void setScreen(const QString& value);
  void setDark(bool value);
  void paint(QPainter* painter) override;
 Q_SIGNALS:
  void changed();

 private:
  QString screen_ = QStringLiteral("grid");
  bool dark_ = false;
};

}  // namespace vessik::app
