#include "picture_node.hpp"

#include <QSGImageNode>
#include <QSGRectangleNode>

namespace vessik::app {

QSGNode* picturePiecesNode(QQuickWindow& window, std::vector<PicturePiece> pieces,
                           double pixelRatio, bool smooth) {
  if (pieces.empty()) return nullptr;
  auto* root = new QSGNode;
  for (PicturePiece& piece : pieces) {
    const QRectF target(piece.target.x() / pixelRatio, piece.target.y() / pixelRatio,
                        piece.target.width() / pixelRatio, piece.target.height() / pixelRatio);
    // The middle of a large box is one pixel repeated: a plain rectangle when it is opaque.
    if (piece.image.size() == QSize(1, 1) && qAlpha(piece.image.pixel(0, 0)) == 255) {
      QSGRectangleNode* fill = window.createRectangleNode();
      fill->setRect(target);
      fill->setColor(QColor::fromRgb(piece.image.pixel(0, 0)));
      root->appendChildNode(fill);
      continue;
    }
    const bool repeated = piece.image.size() != piece.target.size();
    QSGImageNode* image = window.createImageNode();
    image->setTexture(window.createTextureFromImage(piece.image));
    image->setOwnsTexture(true);
    image->setRect(target);
    // A repeated line is the same pixel all along: nearest keeps it exact.
    image->setFiltering(repeated || !smooth ? QSGTexture::Nearest : QSGTexture::Linear);
    root->appendChildNode(image);
  }
  return root;
}

PiecesItem::PiecesItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void PiecesItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}

void PiecesItem::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemDevicePixelRatioHasChanged || change == ItemAntialiasingHasChanged ||
      (change == ItemVisibleHasChanged && data.boolValue))
    update();
  QQuickItem::itemChange(change, data);
}

}  // namespace vessik::app
