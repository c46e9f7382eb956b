#pragma once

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

}  // namespace vessik::app
