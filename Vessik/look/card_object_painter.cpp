#include "card_object_painter.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "card_painter.hpp"
#include "continuous_corners.hpp"
#include "drawn_texts.hpp"
#include "fonts.hpp"
#include "palette.hpp"

namespace vessik::app {

namespace {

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
  for (int size = font.pixelSize(); size > smallest; --size) {
    font.setPixelSize(size);
    if (QFontMetricsF(font).horizontalAdvance(text) <= width) return font;
  }
  font.setPixelSize(smallest);
  return font;
}

void line(QPainter& p, const QFont& font, const QColor& color, const QString& text, double x,
          double y, double width) {
  const QFontMetricsF metrics(font);
  p.setFont(font);
  p.setPen(color);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
  DrawnTexts::report(shown);
  p.drawText(QRectF(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignTop, shown);
}

// Up to two lines of text wrapped at width, the last one elided; the height used.
double twoLines(QPainter& p, const QFont& font, const QColor& color, const QString& text, double x,
                double y, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    l.setLineWidth(width);
    if (lines.size() == 1) {  // the second line takes the rest, elided
      lines << text.mid(l.textStart());
      break;
    }
    lines << text.mid(l.textStart(), l.textLength()).trimmed();
  }
  layout.endLayout();
  double used = 0;
  for (const QString& shown : lines) {
    line(p, font, color, shown, x, y + used, width);
    used += QFontMetricsF(font).height();
  }
  return used;
}

}  // namespace

void paintCardObject(QPainter& p, const CardObjectFace& face) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintCardBody(p, cardObjectSize.width(), cardObjectSize.height());

  QColor contact = fixed("brass");
  contact.setAlphaF(0.85f);
  for (int i = 0; i < 7; ++i)
    p.fillPath(continuousRoundedRect(QRectF(22 + i * 16, 14, 11, 28), 2), contact);

  const QRectF label(18, 96, 164, 142);
  p.fillPath(continuousRoundedRect(label, 6), fixed("paper"));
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

  for (double dash = 0; dash < width; dash += 6)
    p.fillRect(QRectF(x + dash, y, std::min(3.0, width - dash), 1), fixed("paperRule"));
  y += 1 + 12;

  twoLines(p, monoFont(11), fixed("paperInk"), face.details.toUpper(), x, y, width);
  p.restore();
}

}  // namespace vessik::app
