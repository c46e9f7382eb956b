/*
 * Draws a small phone in layers: body, edge, black glass, island, then one of four screens inside
 * a content rectangle of 88 by 204 points. The trust and grid screens have helpers of their own,
 * while the locked and done screens are drawn in place around a symbol. Fixed colours come from
 * the palette by name, and the two symbols resolve theirs against the appearance. Each text is
 * reported to DrawnTexts just before it is drawn, so a new text needs the same pair of calls.
 */
#include "phone_object_painter.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "continuous_corners.hpp"
#include "drawn_texts.hpp"
#include "symbols.hpp"

namespace vessik::app {

namespace {

// A name the palette does not know falls back to a default Rgba, so a misspelt name shows up as a
// wrong colour and not as an error.
QColor fixedColor(const char* name) { return fixedColorNamed(name).value_or(Rgba{}).toQColor(); }

// Pixel sizes are whole numbers and the cast truncates: the 7.5 asked for by the trust dialog
// becomes 7.
QFont phoneFont(double size, QFont::Weight weight = QFont::Normal) {
  QFont font = QGuiApplication::font();
  font.setWeight(weight);
  font.setPixelSize(static_cast<int>(size));
  return font;
}

// Text wrapped and centred in width from y; the height used.
double centred(QPainter& p, const QFont& font, const QColor& color, const QString& text, double x,
               double y, double width) {
  // The font must be set before boundingRect, which measures with the painter's current one.
  p.setFont(font);
  p.setPen(color);
  const QRectF room(x, y, width, 1000);
  const QRectF used =
      p.boundingRect(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
  DrawnTexts::report(text);
  p.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
  return used.height();
}

void trustDialog(QPainter& p, const QRectF& content) {
  const double width = content.width() - 12;
  const QFont title = phoneFont(9, QFont::Bold);
  const QFont body = phoneFont(7.5);
  // Measured first: the box is as tall as its column, centred in the screen.
  const auto heightOf = [&](const QFont& font, const QString& text) {
    // Uses the same width and wrapping as centred, so the height measured here matches the text
    // drawn later.
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, width, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text)
        .height();
  };
  const QString question = QStringLiteral("Trust this computer?");
  const QString detail = QStringLiteral("Your photos will be readable from it.");
  // Title, gap of 3, detail, gap of 8, rule of 1 and button row of 22. The drawing below steps y
  // by the same amounts, so a changed gap must change in both places. The box adds 9 for the top
  // inset and nothing below, because the buttons reach its bottom edge.
  const double column = heightOf(title, question) + 3 + heightOf(body, detail) + 8 + 1 + 22;
  const QRectF box(content.left(), content.center().y() - (column + 9) / 2, content.width(),
                   column + 9);
  p.fillPath(continuousRoundedRect(box, 9), fixedColor("phoneTile"));
  double y = box.top() + 9;
  const double x = box.left() + 6;
  y += centred(p, title, fixedColor("inkOnDark"), question, x, y, width) + 3;
  y += centred(p, body, fixedColor("inkDimOnDark"), detail, x, y, width) + 8;
  p.fillRect(QRectF(x, y, width, 1), fixedColor("phoneEdge"));
  y += 1;
  // The two buttons share what the 1-point divider leaves: a width of 76 gives 37.5 each, with the
  // divider at x + 37.5 and the right button from x + 38.5.
  const double half = (width - 1) / 2;
  p.fillRect(QRectF(x + half, y, 1, 22), fixedColor("phoneEdge"));
  p.setFont(phoneFont(8));
  p.setPen(fixedColor("inkDimOnDark"));
  DrawnTexts::report(QStringLiteral("Don't"));
  p.drawText(QRectF(x, y, half, 22), Qt::AlignCenter, QStringLiteral("Don't"));
  p.setFont(phoneFont(8, QFont::Bold));
  p.setPen(fixedColor("brass"));
  DrawnTexts::report(QStringLiteral("Trust"));
  p.drawText(QRectF(x + half + 1, y, half, 22), Qt::AlignCenter, QStringLiteral("Trust"));
}

// Three columns by four rows. The tile side follows from the phone's width less the glass inset
// (12), the content inset (20) and two gaps (6): 82 / 3, about 27.33. The grid is then 88 wide,
// exactly the content, and about 118.33 high, centred. The literals repeat the insets in
// paintPhoneObject and must change with them.
void photoGrid(QPainter& p, const QRectF& content) {
  const double tile = (120 - 12 - 20 - 6) / 3.0;
  const double width = 3 * tile + 2 * 3;
  const double height = 4 * tile + 3 * 3;
  const QPointF origin(content.center().x() - width / 2, content.center().y() - height / 2);
  for (int i = 0; i < 12; ++i) {
    // Eight colours serve twelve tiles: 0 to 3 come from the first set, 4 to 7 from the second,
    // and tiles 8 to 11 use the first set again.
    const int k = i % 8;
    const Rgba colour = k < 4 ? photoTilesA()[static_cast<std::size_t>(k)]
                              : photoTilesB()[static_cast<std::size_t>(k - 4)];
    const QRectF box(origin.x() + (i % 3) * (tile + 3), origin.y() + (i / 3) * (tile + 3), tile,
                     tile);
    p.fillPath(continuousRoundedRect(box, 2), colour.toQColor());
  }
}

}  // namespace

std::optional<PhoneScreen> phoneScreenNamed(std::string_view name) {
  if (name == "trust") return PhoneScreen::trust;
  if (name == "grid") return PhoneScreen::grid;
  if (name == "locked") return PhoneScreen::locked;
  if (name == "done") return PhoneScreen::done;
  return std::nullopt;
}

void paintPhoneObject(QPainter& p, PhoneScreen screen, Appearance appearance) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF body(QPointF(0, 0), phoneObjectSize);
  // Inset by half the pen's width, so the 1-point edge stays within the 120 by 236 body.
  const QPainterPath outline = continuousRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 24);
  p.fillPath(continuousRoundedRect(body, 24), fixedColor("phoneBody"));
  p.strokePath(outline, QPen(fixedColor("phoneEdge"), 1));
  const QRectF glass = body.adjusted(6, 6, -6, -6);
  p.fillPath(continuousRoundedRect(glass, 18), fixedColor("screenBlack"));
  QPainterPath island;
  // A radius of half the height (5.5 of 11) makes the ends full half circles.
  island.addRoundedRect(QRectF(glass.center().x() - 19, glass.top() + 6, 38, 11), 5.5, 5.5);
  p.fillPath(island, Qt::black);

  const QRectF content = glass.adjusted(10, 10, -10, -10);
  const auto dynamic = [&](const char* name) {
    return resolve(dynamicColorNamed(name).value_or(DynamicColor{}), appearance).toQColor();
  };
  switch (screen) {
    case PhoneScreen::trust:
      trustDialog(p, content);
      break;
    case PhoneScreen::grid:
      photoGrid(p, content);
      break;
    case PhoneScreen::locked: {
      const QFont font = phoneFont(9);
      const double side = symbolBoxSide(22);
      const double text = QFontMetricsF(font).height();
      // Centres the symbol, a gap of 6 and one line of text as a single block.
      const double top = content.center().y() - (side + 6 + text) / 2;
      drawSymbol(p, QStringLiteral("lock.fill"),
                 QRectF(content.center().x() - side / 2, top, side, side), 22, QFont::Normal,
                 dynamic("warnAmber"));
      p.setFont(font);
      p.setPen(fixedColor("inkDimOnDark"));
      DrawnTexts::report(QStringLiteral("Locked"));
      p.drawText(QRectF(content.left(), top + side + 6, content.width(), text), Qt::AlignHCenter,
                 QStringLiteral("Locked"));
      break;
    }
    case PhoneScreen::done: {
      const double side = symbolBoxSide(30);
      drawSymbol(
          p, QStringLiteral("checkmark.circle.fill"),
          QRectF(content.center().x() - side / 2, content.center().y() - side / 2, side, side), 30,
          QFont::Normal, dynamic("okGreen"));
      break;
    }
  }
  p.restore();
}

}  // namespace vessik::app
