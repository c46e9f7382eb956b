/*
 * Lays the card out from top to bottom in fixed design points: body, contacts, then a paper label
 * whose texts share one left edge and one width. A running y carries the position from each text
 * to the next, advancing by the height of the font really used, so a name that had to shrink pulls
 * the rest up with it. Text too long for its line is elided.
 */
#include "card_object_painter.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

#include "card_painter.hpp"
#include "continuous_corners.hpp"
#include "drawn_texts.hpp"
#include "fitted_lines.hpp"
#include "fonts.hpp"
#include "palette.hpp"

namespace vessik::app {

namespace {

// A name the palette does not know gives a default Rgba instead of reading an empty optional.
QColor fixed(const char* name) { return fixedColorNamed(name).value_or(Rgba{}).toQColor(); }

QFont systemFont(double size, QFont::Weight weight) {
  QFont font = QGuiApplication::font();
  font.setWeight(weight);
  font.setPixelSize(static_cast<int>(size));
  return font;
}

QFont monoFont(double size) {
  QFont font = fontForPostScriptName("JetBrainsMono-Regular");
  font.setPixelSize(static_cast<int>(size));
  return font;
}

// The largest pixel size from `size` down to `smallest` at which text fits width on one line.
QFont shrunkToFit(QFont font, const QString& text, double width, int smallest) {
  // The smallest size is returned without being measured, so the text may still be too wide there;
  // line() then elides it.
  for (int size = font.pixelSize(); size > smallest; --size) {
    font.setPixelSize(size);
    if (QFontMetricsF(font).horizontalAdvance(text) <= width) return font;
  }
  font.setPixelSize(smallest);
  return font;
}

// Reports the text after eliding, so what DrawnTexts receives is what is painted, not the full
// string.
void line(QPainter& p, const QFont& font, const QColor& color, const QString& text, double x,
          double y, double width) {
  const QFontMetricsF metrics(font);
  p.setFont(font);
  p.setPen(color);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
  DrawnTexts::report(shown);
  p.drawText(QRectF(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignTop, shown);
}

}  // namespace

void paintCardObject(QPainter& p, const CardObjectFace& face) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintCardBody(p, cardObjectSize.width(), cardObjectSize.height());

  QColor contact = fixed("brass");
  contact.setAlphaF(0.85f);
  // Contacts are 11 wide with gaps of 5, the last one from x = 118 to 129, clear of the cut corner
  // that starts at x = 150.
  for (int i = 0; i < 7; ++i)
    p.fillPath(continuousRoundedRect(QRectF(22 + i * 16, 14, 11, 28), 2), contact);

  const QRectF label(18, 96, 164, 142);
  p.fillPath(continuousRoundedRect(label, 6), fixed("paper"));
  // Keeps tall text from running off the paper; the restore at the end lifts the clip.
  p.setClipRect(label);
  const double x = label.left() + 14;
  const double width = label.width() - 28;
  double y = label.top() + 12;

  const QFont nameFont = shrunkToFit(systemFont(22, QFont::DemiBold), face.name, width, 13);
  line(p, nameFont, fixed("paperInk"), face.name, x, y, width);
  y += QFontMetricsF(nameFont).height() + 4;

  const QFont modelFont = monoFont(10);
  line(p, modelFont, fixed("paperInkDim"), face.model.toUpper(), x, y, width);
  y += QFontMetricsF(modelFont).height() + 12;

  // Dashes of 3 with gaps of 3. The min shortens a last dash that would pass the text's right
  // edge; at the present width of 136 the last starts at 132 and fits whole.
  for (double dash = 0; dash < width; dash += 6)
    p.fillRect(QRectF(x + dash, y, std::min(3.0, width - dash), 1), fixed("paperRule"));
  y += 1 + 12;

  // The details wrap to two lines, shrinking down to 70 % before the second line is cut.
  const FittedLines details = fitLines(face.details.toUpper(), width, 11, 11 * 0.7, 2,
                                       [](double size) { return monoFont(std::ceil(size)); });
  // The lower limit of 7.7 becomes 8 through the ceil above, since monoFont would otherwise
  // truncate it to 7.
  for (const QString& shown : details.lines) {
    line(p, details.font, fixed("paperInk"), shown, x, y, width);
    y += details.lineHeight;
  }
  p.restore();
}

}  // namespace vessik::app
