#include "card_items.hpp"

#include <QPainter>

#include "look/card_painter.hpp"

namespace vessik::app {

CardBody::CardBody(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CardBody::paint(QPainter* painter) { paintCardBody(*painter, width(), height()); }

}  // namespace vessik::app
