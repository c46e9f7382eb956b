#pragma once
// A file's thumbnail filling the item (aspect fill, rounded corners), or a plain fill while there
// is none. It runs one request through Thumbnails per file and shape (the item's size and radius
// at its window's pixel ratio): a new file or shape, or the item going, cancels the pending one,
// and the picture shown stays until the new answer comes (at once when it is kept). The answer
// comes made to the item's pixels, so drawing it is one texture at its own size, made once per
// answer; `smooth` (on by default) filters it, which a turned or scaled picture needs and an
// upright one at its own size does not. An empty file asks nothing.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>

#include "Vessik/library/picture_shape.hpp"

namespace vessik::app {

class Thumbnails;

class TilePicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString file READ file WRITE setFile NOTIFY fileChanged)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY lookChanged)
  Q_PROPERTY(QColor placeholder READ placeholder WRITE setPlaceholder NOTIFY lookChanged)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)

 public:
  explicit TilePicture(QQuickItem* parent = nullptr);
  ~TilePicture() override;

  QString file() const { return file_; }
  void setFile(const QString& file);
  double radius() const { return radius_; }
  void setRadius(double radius);
  QColor placeholder() const { return placeholder_; }
  void setPlaceholder(const QColor& color);
  bool hasPicture() const { return !thumb_.isNull(); }

  /// The maker pictures come from: Thumbnails::shared() unless a test sets one (null restores).
  static void setThumbnails(Thumbnails* thumbnails);

 Q_SIGNALS:
  void fileChanged();
  void lookChanged();
  void pictureChanged();

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  TileShape shape() const;
  void refresh();
  void show(const QImage& image);

  QString file_;
  double radius_ = 0;
  QColor placeholder_ = Qt::transparent;
  QString askedFile_;  // what the last request was for
  TileShape askedShape_;
  QImage thumb_;     // the last answer, kept across a change of file until the next one
  QImage shown_;     // what the texture was made from
  int pending_ = 0;  // the request in flight, 0 for none
  bool textureStale_ = true;
};

}  // namespace vessik::app
