#include "tile_picture.hpp"

#include <QPainter>
#include <QPainterPath>

#include "Vessik/library/thumbnails.hpp"

namespace vessik::app {

namespace {

Thumbnails* chosen = nullptr;

Thumbnails& thumbnails() { return chosen ? *chosen : Thumbnails::shared(); }

}  // namespace

void TilePicture::setThumbnails(Thumbnails* thumbnails) { chosen = thumbnails; }

TilePicture::TilePicture(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

TilePicture::~TilePicture() {
  if (pending_) thumbnails().cancel(pending_);
}

void TilePicture::setFile(const QString& file) {
  if (file == file_) return;
  file_ = file;
  emit fileChanged();
  request();
  update();
}

void TilePicture::setRadius(double radius) {
  if (radius == radius_) return;
  radius_ = radius;
  emit lookChanged();
  update();
}

void TilePicture::setPlaceholder(const QColor& color) {
  if (color == placeholder_) return;
  placeholder_ = color;
  emit lookChanged();
  update();
}

void TilePicture::request() {
  if (pending_) thumbnails().cancel(pending_);
  pending_ = 0;
  if (file_.isEmpty()) return;
  // A kept picture answers at once, before image() returns (and 0 comes back). The item cancels
  // its request when it goes or changes file, so an answer only ever reaches it while current.
  pending_ = thumbnails().image(file_.toStdString(), [this](std::optional<QImage> image) {
    pending_ = 0;
    // A failure keeps nothing: the placeholder shows until the next request answers.
    thumb_ = image ? *image : QImage();
    emit pictureChanged();
    update();
  });
}

QImage TilePicture::picture() const {
  if (!thumb_.isNull()) return thumb_;
  return file_.isEmpty() ? QImage() : thumbnails().cached(file_.toStdString());
}

void TilePicture::paint(QPainter* painter) {
  const QRectF frame(0, 0, width(), height());
  QPainterPath shape;
  shape.addRoundedRect(frame, radius_, radius_);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setClipPath(shape);
  const QImage image = picture();
  if (image.isNull()) {
    painter->fillRect(frame, placeholder_);
    return;
  }
  // Aspect fill: the picture covers the frame, its middle shown.
  const QSizeF filled = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
  const double sx = image.width() / filled.width(), sy = image.height() / filled.height();
  const QRectF source((filled.width() - frame.width()) / 2 * sx,
                      (filled.height() - frame.height()) / 2 * sy, frame.width() * sx,
                      frame.height() * sy);
  painter->drawImage(frame, image, source);
}

}  // namespace vessik::app
