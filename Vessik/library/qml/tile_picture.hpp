#pragma once
// A file's thumbnail filling the item (aspect fill, rounded corners), or a plain fill while there
// is none. It runs one request through Thumbnails per file: a new file or the item going cancels
// the pending one, and the picture shown stays until the new answer comes (at once when it is
// kept). Drawing only reads the answer or the cache, never asks. An empty file asks nothing.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

namespace vessik::app {

class Thumbnails;

class TilePicture : public QQuickPaintedItem {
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
  bool hasPicture() const { return !picture().isNull(); }

  void paint(QPainter* painter) override;

  /// The maker pictures come from: Thumbnails::shared() unless a test sets one (null restores).
  static void setThumbnails(Thumbnails* thumbnails);

 signals:
  void fileChanged();
  void lookChanged();
  void pictureChanged();

 private:
  QImage picture() const;
  void request();

  QString file_;
  double radius_ = 0;
  QColor placeholder_ = Qt::transparent;
  QImage thumb_;     // the last answer, kept across a change of file until the next one
  int pending_ = 0;  // the request in flight, 0 for none
};

}  // namespace vessik::app
