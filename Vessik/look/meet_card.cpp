/*
 * Paints a card that introduces the setup's figure by name, and renders it to an image or PNG
 * bytes. The painter measures everything first, shares the spare height between two gaps, then
 * draws downwards with a running y: title, lead, figure and badge. The address is placed from the
 * bottom edge instead. Colours come in through the palette, so the layout doesn't depend on them;
 * meetCardPng uses the dark one at double scale.
 */
#include "look/meet_card.hpp"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "look/continuous_corners.hpp"
#include "look/figure_painter.hpp"
#include "look/fitted_lines.hpp"
#include "look/fonts.hpp"
#include "look/palette.hpp"
#include "look/product.hpp"

namespace vessik::app {
namespace {

constexpr double padTop = 84, padSide = 40, padBottom = 72;
constexpr double figureWidth = 300;

// As with the fixed colours below, the name must exist in the palette: the result is dereferenced
// unchecked.
QColor meetDark(const char* name) {
  return resolve(*dynamicColorNamed(name), Appearance::dark).toQColor();
}

// Pixel sizes are whole numbers, so a fitted size such as 31.2 is rounded to 31. Tracking is in
// pixels, and 0 leaves the font's own spacing.
QFont fontOf(const char* postScriptName, double pixelSize, double tracking = 0) {
  QFont font = fontForPostScriptName(postScriptName);
  font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

// The title in lines of at most width, at the largest size from full down to 60 % that takes at
// most two lines with no word cut; at 60 % words may break anywhere and a third line is dropped
// with an ellipsis.
FittedLines fitTitle(const QString& text, double width) {
  constexpr double full = 52;
  return fitLines(text, width, full, full * 0.6, 2,
                  [](double size) { return fontOf("InstrumentSerif-Regular", size); });
}

}  // namespace

// The braces fill the struct by position, so these values must keep the order of its fields. The
// two badge colours are fixed ones, not resolved for an appearance.
MeetCardPalette darkMeetCardPalette() {
  const QColor brass = fixedColorNamed("brass")->toQColor();
  return {meetDark("canvas"), meetDark("ink"), meetDark("inkDim"), brass,
          fixedColorNamed("onBrass")->toQColor()};
}

void paintMeetCard(QPainter& p, const VessikSetup& setup, const MeetCardPalette& palette) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(QRectF(0, 0, meetCardWidth, meetCardHeight), palette.background);
  const double width = meetCardWidth - 2 * padSide;
  const QString name = QString::fromStdString(setup.displayName());

  const FittedLines title = fitTitle("Meet " + name + ".", width);
  QFont leadFont;  // the system font
  leadFont.setPixelSize(17);
  const double leadHeight = QFontMetricsF(leadFont).lineSpacing();
  const QFont badgeFont = fontOf("JetBrainsMono-ExtraBold", 14, 2.52);
  const QFontMetricsF badgeMetrics(badgeFont);
  const QString badgeText = name.toUpper();
  // A long name is capped so that the badge, with 16 of padding on each side, is never wider than
  // the text column.
  const double badgeTextWidth = std::min(badgeMetrics.horizontalAdvance(badgeText), width - 32);
  const QSizeF badge(badgeTextWidth + 32, badgeMetrics.height() + 16);
  const QFont addressFont = fontOf("JetBrainsMono-Regular", 12, 1.68);
  const double addressHeight = QFontMetricsF(addressFont).height();
  // The figure's box is 3 : 4, so a width of 300 takes 400 of height.
  const double figureHeight = figureWidth * 4 / 3;

  // All heights and fixed gaps of the column; a part added to the drawing below must be added here
  // too, or the spacing is off.
  const double fixed =
      title.height() + 12 + leadHeight + figureHeight + 28 + badge.height() + addressHeight;
  // Half the spare height goes between lead and figure; the other half is never added to y, but
  // remains between badge and address. When nothing is spare, the gap is 0 and not negative.
  const double flex = std::max(0.0, (meetCardHeight - padTop - padBottom - fixed) / 2);

  double y = padTop;
  p.setPen(palette.ink);
  p.setFont(title.font);
  for (const QString& line : title.lines) {
    p.drawText(QRectF(padSide, y, width, title.lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
    y += title.lineHeight;
  }
  y += 12;
  p.setPen(palette.muted);
  p.setFont(leadFont);
  p.drawText(QRectF(padSide, y, width, leadHeight), Qt::AlignHCenter | Qt::AlignTop,
             "Carries every clip home and checks it twice.");
  y += leadHeight + flex;

  // paintFigure gets only a width, so the origin is moved to the figure's top-left corner and put
  // back before the badge is placed.
  p.save();
  p.translate((meetCardWidth - figureWidth) / 2, y);
  paintFigure(p, setup.look, FigurePose{}, figureWidth);
  p.restore();
  y += figureHeight + 28;

  const QRectF badgeRect((meetCardWidth - badge.width()) / 2, y, badge.width(), badge.height());
  p.fillPath(continuousRoundedRect(badgeRect, 4), palette.badge);
  p.setPen(palette.badgeInk);
  p.setFont(badgeFont);
  // Elided to the same width the badge was sized from: a name that fits stays whole, a longer one
  // ends in an ellipsis.
  p.drawText(badgeRect.adjusted(16, 8, -16, -8), Qt::AlignCenter,
             badgeMetrics.elidedText(badgeText, Qt::ElideRight, badgeTextWidth));

  p.setPen(palette.muted);
  p.setFont(addressFont);
  // Measured up from the bottom padding and not from y, so the address stays put however tall the
  // title is.
  p.drawText(
      QRectF(padSide, meetCardHeight - padBottom - addressHeight, width, addressHeight),
      Qt::AlignHCenter | Qt::AlignTop,
      QString::fromUtf8(productWebAddress.data(), static_cast<qsizetype>(productWebAddress.size()))
          .toUpper());
  p.restore();
}

QImage renderMeetCard(const VessikSetup& setup, const MeetCardPalette& palette, double scale) {
  const QSize size(static_cast<int>(std::lround(meetCardWidth * scale)),
                   static_cast<int>(std::lround(meetCardHeight * scale)));
  // RGB32 has no alpha channel, so the picture is opaque. The fill replaces the uninitialised
  // pixels of a new image.
  QImage image(size, QImage::Format_RGB32);
  image.fill(palette.background);
  QPainter painter(&image);
  painter.scale(scale, scale);
  paintMeetCard(painter, setup, palette);
  painter.end();
  return image;
}

// Returns an empty array when the image could not be made or encoded; bytes written before a
// failed save are dropped.
QByteArray meetCardPng(const VessikSetup& setup) {
  const QImage image = renderMeetCard(setup, darkMeetCardPalette(), 2);
  if (image.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return png;
}

}  // namespace vessik::app
