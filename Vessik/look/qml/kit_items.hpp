#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickItem>
#include <QQuickPaintedItem>

#include "look/rounded_box_pieces.hpp"
#include "look/soft_shadow.hpp"
#include "picture_node.hpp"

namespace vessik::app {

// Wraps its children into rows like words: each child at its implicit size, rows centred or
// flush with the leading edge. Its implicit width is the widest row; its implicit height
// follows the width it is given (or the single row when it has none).
class CenteredFlow : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
  Q_PROPERTY(bool leading READ leading WRITE setLeading NOTIFY leadingChanged)
 public:
  explicit CenteredFlow(QQuickItem* parent = nullptr);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);
  bool leading() const { return leading_; }
  void setLeading(bool leading);

 Q_SIGNALS:
  void spacingChanged();
  void leadingChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;

 private:
  void watch(QQuickItem* child);
  double spacing_ = 0;
  bool leading_ = false;
};

// One symbol of the kit's own table, centred in the item. Hidden from accessibility by callers.
class SymbolItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(Symbol)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
  Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY changed)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
 public:
  explicit SymbolItem(QQuickItem* parent = nullptr);
  QString name() const { return name_; }
  void setName(const QString& name);
  double size() const { return size_; }
  void setSize(double size);
  int weight() const { return weight_; }
  void setWeight(int weight);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  QString name_;
  double size_ = 13;
  int weight_ = QFont::Normal;
  QColor color_ = Qt::black;
};

// A filled rounded rectangle with continuous corners and an optional inner border, solid or
// dashed `dashOn` on, `dashOff` off (lengths in points). Drawn as the small pieces of
// roundedBoxPieces, so a large box costs no picture of its own size.
class RoundedBox : public PiecesItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
  Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
  Q_PROPERTY(double dashOn READ dashOn WRITE setDashOn NOTIFY changed)
  Q_PROPERTY(double dashOff READ dashOff WRITE setDashOff NOTIFY changed)
 public:
  explicit RoundedBox(QQuickItem* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  double radius() const { return radius_; }
  void setRadius(double r);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& c);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  double dashOn() const { return dashOn_; }
  void setDashOn(double v);
  double dashOff() const { return dashOff_; }
  void setDashOff(double v);

 Q_SIGNALS:
  void changed();

 protected:
  std::vector<PicturePiece> pieces(double pixelRatio) const override;
  bool hasArea() const override;

 private:
  RoundedBoxLook look() const;

  QColor color_ = Qt::transparent;
  double radius_ = 0;
  QColor borderColor_ = Qt::transparent;
  double borderWidth_ = 0;
  double dashOn_ = 0;
  double dashOff_ = 0;
};

// The soft shadow of a rounded rectangle: black at `shadowOpacity`, blurred by `blur`, moved
// down by `offsetY`. The item reaches `margin` beyond the shape on every side so the blur has
// room: place it at the shape's rectangle grown by `margin`. Drawn as the pieces of
// softShadowPieces, so shadows alike share one small blurred picture whatever their sizes.
class SoftShadow : public PiecesItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double shadowOpacity READ shadowOpacity WRITE setShadowOpacity NOTIFY changed)
  Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
  Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
  Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
  Q_PROPERTY(double margin READ margin NOTIFY changed)
 public:
  explicit SoftShadow(QQuickItem* parent = nullptr);
  double shadowOpacity() const { return look_.opacity; }
  void setShadowOpacity(double v);
  double blur() const { return look_.blur; }
  void setBlur(double v);
  double offsetY() const { return look_.offsetY; }
  void setOffsetY(double v);
  double cornerRadius() const { return look_.cornerRadius; }
  void setCornerRadius(double v);
  double margin() const;

 Q_SIGNALS:
  void changed();

 protected:
  std::vector<PicturePiece> pieces(double pixelRatio) const override;

 private:
  SoftShadowLook look_;
};

}  // namespace vessik::app
