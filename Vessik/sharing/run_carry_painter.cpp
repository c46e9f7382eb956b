#include "run_carry_painter.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "look/card_object_painter.hpp"
#include "look/continuous_corners.hpp"
#include "look/drawn_texts.hpp"
#include "look/palette.hpp"
#include "look/phone_object_painter.hpp"
#include "look/share_carry.hpp"
#include "look/soft_shadow.hpp"
#include "look/symbols.hpp"
#include "ticket_paper.hpp"

namespace vessik::app {

namespace {

QColor carryDark(const char* name) {
  return resolve(dynamicColorNamed(name).value_or(DynamicColor{}), Appearance::dark).toQColor();
}

QFont carryFont(double size, QFont::Weight weight = QFont::Normal) {
  QFont font = QGuiApplication::font();
  font.setWeight(weight);
  font.setPixelSize(static_cast<int>(size));
  return font;
}

QString utf8(const std::string& text) { return QString::fromStdString(text); }

// The card or the phone, its centre at the origin.
void paintSource(QPainter& p, const TicketShareData& data) {
  if (data.phone) {
    p.scale(0.66, 0.66);
    p.translate(-phoneObjectSize.width() / 2, -phoneObjectSize.height() / 2);
    paintPhoneObject(p, PhoneScreen::grid, Appearance::dark);
    return;
  }
  p.scale(0.6, 0.6);
  p.translate(-cardObjectSize.width() / 2, -cardObjectSize.height() / 2);
  const CardObjectFace face{utf8(data.camera), utf8(data.size), ticketDateText(data.date)};
  paintCardObject(p, face);
}

void paintDriveRow(QPainter& p, const TicketShareData& data, long long shown) {
  const QRectF row(0, 0, 300, 72);
  const QPainterPath shape = continuousRoundedRect(row, 12);
  p.fillPath(shape, carryDark("surface"));
  p.strokePath(continuousRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 11.5),
               QPen(carryDark("hairline"), 1));
  double x = 16;
  const QRectF well(x, (row.height() - 40) / 2, 40, 40);
  p.fillPath(continuousRoundedRect(well, 8), carryDark("surfaceRaised"));
  const double side = symbolBoxSide(20);
  drawSymbol(p, QStringLiteral("externaldrive"),
             QRectF(well.center().x() - side / 2, well.center().y() - side / 2, side, side), 20,
             QFont::Normal, carryDark("ink"));
  x += 40 + 12;

  const QFont countFont = carryFont(28, QFont::DemiBold);
  const QString count = QString::number(shown);
  p.setFont(countFont);
  p.setPen(carryDark("ink"));
  const double countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
  DrawnTexts::report(count);
  p.drawText(QRectF(x, 0, countWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
  x += countWidth + 12;

  const QString of = QStringLiteral("of %1 %2").arg(data.count).arg(utf8(data.countLabel));
  const QFont ofFont = carryFont(15);
  p.setFont(ofFont);
  p.setPen(carryDark("inkDim"));
  const double room = row.width() - 16 - x;
  DrawnTexts::report(of);
  if (room > 0)
    p.drawText(QRectF(x, 0, room, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(ofFont).elidedText(of, Qt::ElideRight, room));
}

}  // namespace

void paintRunCarry(QPainter& p, const TicketShareData& data, double t) {
  const ShareRunCarry scene = ShareRunCarry::at(t, data.count);
  const double centre = ShareRunCarry::width / 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const double baseOpacity = p.opacity();
  const auto palette = [](int i) {
    const int k = i % 8;
    return (k < 4 ? photoTilesA()[static_cast<std::size_t>(k)]
                  : photoTilesB()[static_cast<std::size_t>(k - 4)])
        .toQColor();
  };
  for (int i = 0; i < ShareRunCarry::tileCount; ++i) {
    const ShareCarryTile& tile = scene.tiles[static_cast<std::size_t>(i)];
    if (tile.opacity <= 0) continue;
    p.save();
    p.setOpacity(baseOpacity * tile.opacity);
    p.translate(centre + tile.x, ShareRunCarry::tileHeight / 2 + tile.y);
    p.rotate(tile.angle);
    p.scale(tile.scale, tile.scale);
    const QRectF box(-ShareRunCarry::tileWidth / 2, -ShareRunCarry::tileHeight / 2,
                     ShareRunCarry::tileWidth, ShareRunCarry::tileHeight);
    const QPainterPath shape = continuousRoundedRect(box, 5);
    paintSoftShadow(p, shape, 0.35, 9, 6);
    p.fillPath(shape, palette(i));
    p.restore();
  }

  if (scene.e > 0) {
    // Both sources stand in a frame as high as the scaled card or phone, from the top.
    const double height =
        data.phone ? phoneObjectSize.height() * 0.66 : cardObjectSize.height() * 0.6;
    p.save();
    p.setOpacity(baseOpacity * scene.e);
    p.translate(centre, height / 2 - 60 * (1 - scene.e));
    p.rotate(-8 * (1 - scene.e));
    paintSource(p, data);
    p.restore();
  }

  p.save();
  p.translate(centre - 150, ShareRunCarry::rowTop);
  paintDriveRow(p, data, scene.count);
  p.restore();
  p.restore();
}

}  // namespace vessik::app
