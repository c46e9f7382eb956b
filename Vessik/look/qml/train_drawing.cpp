/*
 * Draws a progress rail with a train on it and keeps the picture in step with its inputs.
 * Everything that affects the train's place goes through refresh(), which asks trainPlace() for a
 * new place_, starts or stops following the clock, and requests a repaint. paint() then works from
 * the stored place_ alone, without reading the clock or the progress. A change between light and
 * dark just repaints, since colours are looked up while painting.
 */
#include "train_drawing.hpp"

#include <QPainter>
#include <QPainterPath>

#include "look/continuous_corners.hpp"
#include "look/palette.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"

namespace vessik::app {
namespace {

constexpr double kOverhang = 20;

QColor colorNamed(std::string_view name) {
  // Fixed colours win over dynamic ones, which are resolved for the current appearance. The name
  // has to be in one of the two sets, as the second lookup is dereferenced directly.
  if (const auto fixed = fixedColorNamed(name)) return fixed->toQColor();
  return resolve(*dynamicColorNamed(name), AppearanceSingleton::instance()->appearance())
      .toQColor();
}

QColor withOpacity(QColor color, double opacity) {
  // Scales the alpha the colour already has, so a half-transparent colour at opacity 0.5 ends at a
  // quarter.
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

// The train in a w × h frame at the origin, facing right.
void paintTrain(QPainter& p, double w, double h) {
  const double n = 0.3 * w;
  QPainterPath body;
  body.moveTo(2, 0);
  body.lineTo(w - n, 0);
  body.quadTo(w - 0.15 * n, 0, w, h - 1);
  body.lineTo(2, h - 1);
  // The control point at -1 bows the rear outwards: halfway down, the edge is at x 0.5 rather than
  // 2.
  body.quadTo(-1, h / 2, 2, 0);
  body.closeSubpath();
  p.fillPath(body, colorNamed("brass"));
  const QColor canvas = colorNamed("canvas");
  p.fillPath(continuousRoundedRect({0.08 * w, 0.22 * h, 0.55 * w, 0.22 * h}, 1),
             withOpacity(canvas, 0.85));
  const double x0 = w - 0.3 * w;
  QPainterPath nose;
  nose.moveTo(x0 + 0.02 * w, 0.22 * h);
  nose.lineTo(x0 + 0.14 * w, 0.22 * h);
  nose.lineTo(x0 + 0.20 * w, 0.44 * h);
  nose.lineTo(x0 + 0.02 * w, 0.44 * h);
  nose.closeSubpath();
  p.fillPath(nose, withOpacity(canvas, 0.85));
  p.fillRect(QRectF(0.04 * w, 0.68 * h, 0.7 * w, 1), withOpacity(canvas, 0.35));
  p.fillRect(QRectF(0.36 * w, 0.12 * h, 1, 0.7 * h), withOpacity(canvas, 0.6));
}

}  // namespace

TrainDrawing::TrainDrawing(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(ReduceMotionSingleton::instance(), &ReduceMotionSingleton::onChanged, this,
          &TrainDrawing::refresh);
  connect(AppearanceSingleton::instance(), &AppearanceSingleton::darkChanged, this,
          [this] { update(); });
  refresh();
}

void TrainDrawing::setProgress(const QVariant& progress) {
  if (progress == progress_) return;
  progress_ = progress;
  refresh();
}

void TrainDrawing::setRailWidth(double width) {
  if (width == railWidth_) return;
  railWidth_ = width;
  refresh();
}

std::optional<double> TrainDrawing::fraction() const {
  bool ok = false;
  const double value = progress_.toDouble(&ok);
  // An unset, null or non-numeric progress becomes nullopt, which keeps it apart from a real 0.
  if (!progress_.isValid() || progress_.isNull() || !ok) return std::nullopt;
  return value;
}

void TrainDrawing::refresh() {
  const bool reduce = ReduceMotionSingleton::instance()->on();
  place_ = trainPlace(fraction(), ClockSingleton::instance()->now(), reduce, railWidth_);
  // Only a shuttling train that can be seen follows the clock.
  const bool follows = place_.speedLines && isVisible();
  // tick_ records whether the connection exists. refresh() is itself the slot for each tick, so
  // connecting without this check would add another connection every time.
  if (follows && !tick_) {
    tick_ = connect(ClockSingleton::instance(), &ClockSingleton::nowChanged, this,
                    &TrainDrawing::refresh);
  } else if (!follows && tick_) {
    disconnect(tick_);
    tick_ = {};
  }
  Q_EMIT changed();
  update();
}

void TrainDrawing::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickPaintedItem::itemChange(change, data);
  // Hiding the item drops the clock connection; showing it computes a current place and reconnects
  // if the train shuttles.
  if (change == ItemVisibleHasChanged) refresh();
}

void TrainDrawing::paint(QPainter* painter) {
  QPainter& p = *painter;
  p.setRenderHint(QPainter::Antialiasing);
  // The item begins 20 left of the rail, so after this x 0 is the rail's left end.
  p.translate(kOverhang, 0);
  const double railY = kTrainIndicatorHeight - 3;
  p.fillPath(continuousRoundedRect({0, railY, railWidth_, 3}, 1.5), colorNamed("lineStrong"));
  if (place_.fill && *place_.fill > 0) {
    p.fillPath(continuousRoundedRect({0, railY, *place_.fill, 3}, 1.5),
               withOpacity(colorNamed("brass"), 0.55));
  }
  // The row: lines, 2 apart from the train, on the side it comes from; 4 above the bottom.
  const double rowTop = (kTrainIndicatorHeight - kTrainHeight) - 4;
  p.save();
  p.translate(place_.x, rowTop);
  // Mirrors about the train's middle, taking x to kTrainWidth - x. The train keeps its place but
  // faces left, and the speed lines drawn at negative x come out on its right.
  if (!place_.forward) {
    p.translate(kTrainWidth / 2, 0);
    p.scale(-1, 1);
    p.translate(-kTrainWidth / 2, 0);
  }
  paintTrain(p, kTrainWidth, kTrainHeight);
  if (place_.speedLines) {
    const QColor brass = colorNamed("brass");
    for (int i = 0; i < 3; ++i) {
      // Widths run 18, 14, 10 and opacities 0.7, 0.5, 0.3 from top to bottom. Three 1.5-high lines
      // with gaps of 2 make a block 8.5 high, centred on the train, with a step of 3.5.
      const double w = 18 - 4 * i;
      const double y = (kTrainHeight - (3 * 1.5 + 2 * 2)) / 2 + i * 3.5;
      p.fillPath(continuousRoundedRect({-2 - w, y, w, 1.5}, 0.75),
                 withOpacity(brass, 0.7 - 0.2 * i));
    }
  }
  p.restore();
}

}  // namespace vessik::app
