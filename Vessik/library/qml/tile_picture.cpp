#include "tile_picture.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <cmath>
#include <map>
#include <tuple>

#include "Vessik/library/thumbnails.hpp"

namespace vessik::app {

namespace {

Thumbnails* chosen = nullptr;

Thumbnails& thumbnails() { return chosen ? *chosen : Thumbnails::shared(); }

// The plain fill in a shape, laid out as a shaped picture, made once for every tile alike.
QImage placeholderImage(const TileShape& shape, const QColor& color) {
  static std::map<std::tuple<TileShape, QRgb>, QImage> made;
  const auto key = std::make_tuple(shape, color.rgba());
  if (const auto it = made.find(key); it != made.end()) return it->second;
  QImage image(shape.pixels + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(QPointF(1, 1), QSizeF(shape.pixels)), shape.radius, shape.radius);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipPath(outline);
  painter.fillRect(image.rect(), color);
  painter.end();
  if (made.size() >= 16) made.clear();  // a few sizes and colours are in use at once
  return made[key] = image;
}

}  // namespace

void TilePicture::setThumbnails(Thumbnails* thumbnails) { chosen = thumbnails; }

TilePicture::TilePicture(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  connect(this, &QQuickItem::smoothChanged, this, &QQuickItem::update);
}

TilePicture::~TilePicture() {
  if (pending_) thumbnails().cancel(pending_);
}

void TilePicture::setFile(const QString& file) {
  if (file == file_) return;
  file_ = file;
  Q_EMIT fileChanged();
  refresh();
}

void TilePicture::setRadius(double radius) {
  if (radius == radius_) return;
  radius_ = radius;
  Q_EMIT lookChanged();
  refresh();
  textureStale_ = true;
  update();
}

void TilePicture::setPlaceholder(const QColor& color) {
  if (color == placeholder_) return;
  placeholder_ = color;
  Q_EMIT lookChanged();
  textureStale_ = true;
  update();
}

void TilePicture::componentComplete() {
  QQuickItem::componentComplete();
  refresh();
}

void TilePicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() == oldGeometry.size()) return;
  refresh();
  textureStale_ = true;
  update();
}

void TilePicture::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
    refresh();
    textureStale_ = true;
  }
}

TileShape TilePicture::shape() const {
  // Without a window yet, the pixel ratio it will most likely have.
  const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  return {QSize(static_cast<int>(std::ceil(width() * ratio)),
                static_cast<int>(std::ceil(height() * ratio))),
          radius_ * ratio};
}

void TilePicture::refresh() {
  // Asked once the item is made, sized and shown, so a new tile asks once, not per property.
  if (!isComponentComplete() || !window()) return;
  const TileShape wanted = shape();
  if (file_ == askedFile_ && wanted == askedShape_) return;
  if (pending_) thumbnails().cancel(pending_);
  pending_ = 0;
  askedFile_ = file_;
  askedShape_ = wanted;
  if (file_.isEmpty() || wanted.isNull()) return;
  // A kept picture answers at once, before image() returns (and 0 comes back). The item cancels
  // its request when it goes or asks again, so an answer only ever reaches it while current.
  pending_ = thumbnails().image(file_.toStdString(), wanted, [this](std::optional<QImage> image) {
    pending_ = 0;
    // A failure keeps nothing: the placeholder shows until the next request answers.
    show(image ? *image : QImage());
  });
}

void TilePicture::show(const QImage& image) {
  thumb_ = image;
  textureStale_ = true;
  Q_EMIT pictureChanged();
  update();
}

QSGNode* TilePicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  const TileShape wanted = shape();
  if (wanted.isNull()) {
    delete old;
    return nullptr;
  }
  auto* node = static_cast<QSGImageNode*>(old);
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    textureStale_ = true;
  }
  // The picture comes at the item's own pixels: without smoothing an upright tile is copied as it
  // is, where filtering would resample every pixel once the window is scaled.
  node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
  if (textureStale_) {
    // The picture shared as it is (no copy), or the plain fill until one comes.
    const QImage image = thumb_.isNull() ? placeholderImage(wanted, placeholder_) : thumb_;
    if (image.cacheKey() != shown_.cacheKey() || !node->texture()) {
      node->setTexture(
          window()->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
      shown_ = image;
    }
    textureStale_ = false;
  }
  // The picture's transparent pixel all round lies just outside the item.
  const double margin = 1.0 / window()->effectiveDevicePixelRatio();
  node->setRect(boundingRect().adjusted(-margin, -margin, margin, margin));
  node->setSourceRect(QRectF(QPointF(0, 0), node->texture()->textureSize()));
  return node;
}

}  // namespace vessik::app
