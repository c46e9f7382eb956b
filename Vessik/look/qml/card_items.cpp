/*
 * Three QML items that leave their drawing to the kit's painters. The two faces keep their inputs
 * as plain fields: a setter that sees a new value stores it, signals the change and asks for a
 * repaint, and the next paint() reads the fields. Setting an equal value does nothing, so bindings
 * that settle on the same value cost no redraw.
 */
#include "card_items.hpp"

#include <QPainter>

#include "look/card_object_painter.hpp"
#include "look/card_painter.hpp"
#include "look/phone_object_painter.hpp"

namespace vessik::app {

CardBody::CardBody(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CardBody::paint(QPainter* painter) { paintCardBody(*painter, width(), height()); }

CardFace::CardFace(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CardFace::setName(const QString& value) {
  if (value == name_) return;
  name_ = value;
  Q_EMIT changed();
  update();
}

void CardFace::setModel(const QString& value) {
  if (value == model_) return;
  model_ = value;
  Q_EMIT changed();
  update();
}

void CardFace::setDetails(const QString& value) {
  if (value == details_) return;
  details_ = value;
  Q_EMIT changed();
  update();
}

void CardFace::paint(QPainter* painter) {
  // No width would mean a scale of zero. The width alone sets the scale for both axes: 100 wide
  // against a design width of 200 gives 0.5, whatever the item's height.
  if (width() <= 0) return;
  const double scale = width() / cardObjectSize.width();
  painter->scale(scale, scale);
  paintCardObject(*painter, {name_, model_, details_});
}

PhoneFace::PhoneFace(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PhoneFace::setScreen(const QString& value) {
  if (value == screen_) return;
  screen_ = value;
  Q_EMIT changed();
  update();
}

void PhoneFace::setDark(bool value) {
  if (value == dark_) return;
  dark_ = value;
  Q_EMIT changed();
  update();
}

void PhoneFace::paint(QPainter* painter) {
  // The name is resolved at each paint, so one that matches no screen is kept and simply draws
  // nothing.
  const auto screen = phoneScreenNamed(screen_.toStdString());
  if (width() <= 0 || !screen) return;
  const double scale = width() / phoneObjectSize.width();
  painter->scale(scale, scale);
  paintPhoneObject(*painter, *screen, dark_ ? Appearance::dark : Appearance::light);
}

}  // namespace vessik::app
