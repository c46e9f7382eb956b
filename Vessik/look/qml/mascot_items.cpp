/*
 * Backs the mascot and desk drawings in QML. Property changes emit one shared changed signal per
 * item, which each constructor ties to update(), and the scene graph then calls paint() with the
 * stored values. The singleton turns stored names into looks for those items.
 */
#include "mascot_items.hpp"

#include <QJSEngine>
#include <QPainter>
#include <QPainterPath>

#include "look/bell_icon.hpp"
#include "look/continuous_corners.hpp"
#include "look/figure_painter.hpp"

namespace vessik::app {
namespace {

// Stores the value and reports whether it differed, so setters emit only on a real change: setting
// an arm angle of 30 twice repaints once.
template <typename T>
bool assignMascot(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

std::string utf8(const QVariant& value) { return value.toString().toStdString(); }

}  // namespace

// Every engine gets the same object. CppOwnership keeps an engine from deleting it on shutdown,
// which would leave the static pointer dangling for the next one.
MascotSingleton* MascotSingleton::create(QQmlEngine*, QJSEngine*) {
  static MascotSingleton* shared = new MascotSingleton(nullptr);
  QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
  return shared;
}

VessikLook MascotSingleton::look(const QVariantMap& parts) const {
  const auto hat = hatNamed(utf8(parts.value("hat")));
  const auto face = faceNamed(utf8(parts.value("face")));
  const auto hair = hairNamed(utf8(parts.value("hair")));
  const auto outfit = outfitNamed(utf8(parts.value("outfit")));
  // One unknown part discards the other three: there is no partly filled look.
  if (!hat || !face || !hair || !outfit) return {};
  return VessikLook{*hat, *face, *hair, *outfit};
}

VessikLook MascotSingleton::random() const { return randomLook(); }

QString MascotSingleton::label(const VessikLook& look, bool asleep) const {
  return figureAccessibleLabel(look, asleep);
}

FigureDrawing::FigureDrawing(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // A painted item does not repaint by itself when a property changes. Several changes before the
  // next frame still cost one paint.
  connect(this, &FigureDrawing::changed, this, [this] { update(); });
}

void FigureDrawing::setLook(const VessikLook& look) {
  if (assignMascot(look_, look)) Q_EMIT changed();
}
void FigureDrawing::setAsleep(bool asleep) {
  if (assignMascot(pose_.asleep, asleep)) Q_EMIT changed();
}
void FigureDrawing::setArmAngle(double angle) {
  if (assignMascot(pose_.armAngle, angle)) Q_EMIT changed();
}
void FigureDrawing::setTipAngle(double angle) {
  if (assignMascot(pose_.tipAngle, angle)) Q_EMIT changed();
}
void FigureDrawing::setTipX(double x) {
  if (assignMascot(pose_.tipX, x)) Q_EMIT changed();
}
void FigureDrawing::setTipY(double y) {
  if (assignMascot(pose_.tipY, y)) Q_EMIT changed();
}

void FigureDrawing::paint(QPainter* painter) {
  // Copied field by field because pose_ is an unnamed struct; a new pose field must be added here
  // too.
  FigurePose pose;
  pose.asleep = pose_.asleep;
  pose.armAngle = pose_.armAngle;
  pose.tipAngle = pose_.tipAngle;
  pose.tipX = pose_.tipX;
  pose.tipY = pose_.tipY;
  // Only the width sets the scale, so an item 90 wide should be 120 high.
  paintFigure(*painter, look_, pose, width());
}

BellIcon::BellIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &BellIcon::changed, this, [this] { update(); });
}
void BellIcon::setDome(const QColor& c) {
  if (assignMascot(dome_, c)) Q_EMIT changed();
}
void BellIcon::setBase(const QColor& c) {
  if (assignMascot(base_, c)) Q_EMIT changed();
}

void BellIcon::paint(QPainter* painter) { paintBellIcon(*painter, size(), dome_, base_); }

DeskPanel::DeskPanel(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // The properties are MEMBER ones, so the code moc generates compares, stores and emits changed.
  connect(this, &DeskPanel::changed, this, [this] { update(); });
}

void DeskPanel::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF rect = boundingRect();
  const QPainterPath shape =
      continuousRoundedRect(rect, topRadius_, topRadius_, bottomRadius_, bottomRadius_);
  // Saved so that restore() lifts the clip before the border is stroked.
  painter->save();
  painter->setClipPath(shape);
  painter->fillRect(rect, color_);
  if (bandHeight_ > 0) painter->fillRect(QRectF(0, 0, rect.width(), bandHeight_), bandColor_);
  painter->restore();
  // A pen 1 wide is centred on its path, so the half-unit inset keeps it inside: at x = 0.5 it
  // covers 0 to 1. The radii shrink by the same half.
  const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  QPen pen(borderColor_, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter->strokePath(continuousRoundedRect(inner, topRadius_ - 0.5, topRadius_ - 0.5,
                                            bottomRadius_ - 0.5, bottomRadius_ - 0.5),
                      pen);
}

}  // namespace vessik::app
