#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGNode>
#include <optional>
#include <vector>

#include "look/picture_pieces.hpp"

namespace vessik::app {

/// Scene-graph nodes that draw the pieces of a picture in item points at this pixel ratio: an
/// opaque one-pixel piece as a plain rectangle, every other piece as an image of its own
/// (repeated lines, and every piece when not `smooth`, sampled nearest so they stay exact).
/// Null when there are no pieces.
QSGNode* picturePiecesNode(QQuickWindow& window, std::vector<PicturePiece> pieces,
                           double pixelRatio, bool smooth);

/// An item drawn from picture pieces: its node is made again when its size, pixel ratio,
/// antialiasing, smoothing or look changes, and when it is shown (hidden, it draws nothing).
class PiecesItem : public QQuickItem {
  Q_OBJECT
  QML_ANONYMOUS
 public:
  explicit PiecesItem(QQuickItem* parent = nullptr);

 protected:
  /// The item's pieces at its size now and this pixel ratio.
  virtual std::vector<PicturePiece> pieces(double pixelRatio) const;
  /// Whether the item has an area to draw in; without one it has no node.
  virtual bool hasArea() const;
  /// Has the pieces made again at the next frame: the item's look changed.
  void redraw();

  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) final;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  // What the current node was made for, beside the look.
  struct Drawn {
    QSizeF size;
    double pixelRatio = 0;
    bool smooth = true;
    bool operator==(const Drawn&) const = default;
  };
  std::optional<Drawn> drawn_;
  bool lookChanged_ = true;
};

}  // namespace vessik::app
