#include "bubble_paper.hpp"

#include <QPainterPath>
#include <cmath>

#include "continuous_corners.hpp"
#include "soft_shadow.hpp"

namespace vessik::app {
namespace {

constexpr double cardRadius = 12;
// The tail: a 14 × 14 square at the edge's middle, moved 6 outwards and turned by 45°.
constexpr double tailSide = 14;
constexpr double tailOut = 6;
constexpr double shadowOpacity = 0.35;
constexpr double shadowBlur = 9;
constexpr double shadowOffset = 6;

// In whole points, how far from the paper's edges and from its middle row the lines differ:
// the margin, the corners' ease (1.28 × the radius) or the tail's half diagonal, the antialiased
// edge, the blur's three passes of round(9 / 2) and the shadow's offset, with a point to spare.
constexpr int blurPasses = 3 * 5;
constexpr int edgeReach = 26 + 16 + 1 + blurPasses + 6 + 2;
constexpr int tailReach = 10 + 1 + blurPasses + 6 + 2;

}  // namespace

void paintBubblePaper(QPainter& painter, const QRectF& card, bool tailOnLeading,
                      const QColor& color) {
  const double half = tailSide / 2;
  const double cx = tailOnLeading ? card.left() + half - tailOut : card.right() - half + tailOut;
  const double cy = card.center().y();
  const double d = half * std::sqrt(2.0);
  QPainterPath tail;
  tail.moveTo(cx - d, cy);
  tail.lineTo(cx, cy - d);
  tail.lineTo(cx + d, cy);
  tail.lineTo(cx, cy + d);
  tail.closeSubpath();
  const QPainterPath shape = continuousRoundedRect(card, cardRadius).united(tail);
  paintSoftShadow(painter, shape, shadowOpacity, shadowBlur, shadowOffset);
  painter.fillPath(shape, color);
}

QImage bubblePaperImage(QSizeF size, double pixelRatio, bool tailOnLeading, const QColor& color) {
  return paintedPicture(size, pixelRatio, true, [&](QPainter& painter) {
    const double m = bubblePaperMargin;
    const QRectF card = QRectF(QPointF(0, 0), size).adjusted(m, m, -m, -m);
    if (!card.isValid()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    paintBubblePaper(painter, card, tailOnLeading, color);
  });
}

std::vector<PicturePiece> bubblePaperPieces(QSizeF size, double pixelRatio, bool tailOnLeading,
                                            const QColor& color) {
  const auto image = [&](QSizeF at) {
    return bubblePaperImage(at, pixelRatio, tailOnLeading, color);
  };
  const int ratio = wholePixelRatio(pixelRatio);
  if (ratio < 1 || !std::isfinite(size.width()) || !std::isfinite(size.height()) ||
      size.width() > 8192 || size.height() > 8192)
    return wholePicture(image(size));
  const AxisCut across = cutAxisBetween(size.width(), ratio, edgeReach);
  // Down, the tail sits in the middle: the paper is shrunk as much above it as below, so the
  // middle moves by whole points and the tail is painted the same.
  const int shrink = static_cast<int>(std::floor(size.height() / 2 - edgeReach - tailReach - 2));
  AxisCut down = stretchAxis(size.height(), ratio, {});
  if (shrink > 0) {
    const double middle = size.height() / 2 - shrink;
    down = stretchAxis(
        size.height(), ratio,
        {{edgeReach, shrink}, {static_cast<int>(std::ceil(middle + tailReach)), shrink}});
  }
  const QSizeF small(across.smallLength, down.smallLength);
  PictureKey key("bubble");
  key << small.width() << small.height() << ratio << (tailOnLeading ? 1 : 0) << color;
  return cutPicture(sharedPicture(key, [&] { return image(small); }), across, down);
}

}  // namespace vessik::app
