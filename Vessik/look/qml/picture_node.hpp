#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGNode>
#include <vector>

#include "look/picture_pieces.hpp"

namespace vessik::app {

/// Scene-graph nodes that draw the pieces of a picture in item points at this pixel ratio: an
/// opaque one-pixel piece as a plain rectangle, every other piece as an image of its own
/// (repeated lines, and every piece when not `smooth`, sampled nearest so they stay exact).
/// Null when there are no pieces.
QSGNode* picturePiecesNode(QQuickWindow& window, std::vector<PicturePiece> pieces,
                           double pixelRatio, bool smooth);

/// An item drawn from picture pieces: asked to draw again when its size, pixel ratio or
/// antialiasing changes, and when it is shown (hidden, such an item draws nothing).
class PiecesItem : public QQuickItem {
  Q_OBJECT
  QML_ANONYMOUS
 public:
  explicit PiecesItem(QQuickItem* parent = nullptr);

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
};

}  // namespace vessik::app
