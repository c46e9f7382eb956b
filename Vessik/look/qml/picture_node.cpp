/*
 * Turns picture pieces into scene-graph nodes and keeps them until something they depend on
 * changes. Geometry, item changes and redraw() just request an update; updatePaintNode() then
 * compares the current size, pixel ratio and smoothing with drawn_, checks lookChanged_, and
 * either keeps the old node or builds a new tree from pieces().
 */
#include "picture_node.hpp"

#include <QSGImageNode>
#include <QSGRectangleNode>

namespace vessik::app {

QSGNode* picturePiecesNode(QQuickWindow& window, std::vector<PicturePiece> pieces,
                           double pixelRatio, bool smooth) {
  if (pieces.empty()) return nullptr;
  auto* root = new QSGNode;
  for (PicturePiece& piece : pieces) {
    // Targets come in device pixels and nodes want item points: at ratio 2, a piece at x 4 and 10
    // wide lands at x 2, 5 wide.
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
    // Lets the texture go with its node when the tree is deleted.
    image->setOwnsTexture(true);
    image->setRect(target);
    // A repeated line is the same pixel all along: nearest keeps it exact.
    image->setFiltering(repeated || !smooth ? QSGTexture::Nearest : QSGTexture::Linear);
    root->appendChildNode(image);
  }
  return root;
}

PiecesItem::PiecesItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

std::vector<PicturePiece> PiecesItem::pieces(double) const { return {}; }

bool PiecesItem::hasArea() const { return width() > 0 && height() > 0; }

void PiecesItem::redraw() {
  // Size, ratio and smoothing may all be unchanged, so without this flag the next update would
  // keep the old node.
  lookChanged_ = true;
  update();
}

QSGNode* PiecesItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QQuickWindow* const win = window();
  if (!win || !hasArea()) {
    // drawn_ may still match once the item has an area again, but the null node returned here
    // forces a rebuild then.
    delete old;
    return nullptr;
  }
  // Hidden, it shows nothing: its pieces wait until it is shown (itemChange asks again).
  if (!isVisible()) return old;
  const Drawn now{size(), win->effectiveDevicePixelRatio(), smooth()};
  if (old && drawn_ == now && !lookChanged_) return old;
  delete old;
  drawn_ = now;
  lookChanged_ = false;
  return picturePiecesNode(*win, pieces(now.pixelRatio), now.pixelRatio, now.smooth);
}

void PiecesItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // A mere move leaves the pieces as they are.
  if (newGeometry.size() != oldGeometry.size()) update();
}

void PiecesItem::itemChange(ItemChange change, const ItemChangeData& data) {
  // Antialiasing is not part of Drawn, so it needs the flag that redraw() sets; pixel ratio is
  // compared there, and a plain update is enough.
  if (change == ItemAntialiasingHasChanged)
    redraw();
  else if (change == ItemDevicePixelRatioHasChanged ||
           (change == ItemVisibleHasChanged && data.boolValue))
    update();
  QQuickItem::itemChange(change, data);
}

}  // namespace vessik::app
