#include "ticket_paper.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>

#include "look/continuous_corners.hpp"
#include "look/drawn_texts.hpp"
#include "look/fonts.hpp"
#include "look/palette.hpp"
#include "look/soft_shadow.hpp"

namespace vessik::app {
namespace {

constexpr double columnWidth = 380;
constexpr double insetTop = 26, insetSide = 28, insetBottom = 44;
constexpr double paperWidth = columnWidth + 2 * insetSide;

QColor fixed(const char* name) { return fixedColorNamed(name)->toQColor(); }

QFont fontOf(const char* postScriptName, double size, double tracking = 0) {
  QFont font = fontForPostScriptName(postScriptName);
  font.setPixelSize(static_cast<int>(std::lround(size)));
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
  QFont font;
  font.setPixelSize(static_cast<int>(std::lround(size)));
  font.setWeight(weight);
  return font;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Everything the paper's layout needs, measured once per paint.
struct Layout {
  QFont header = fontOf("JetBrainsMono-Regular", 10, 1.8);
  QFont camera = systemFont(26, QFont::DemiBold);
  QFont count = systemFont(80, QFont::DemiBold);
  QFont countLabel = systemFont(15);
  QFont grid = fontOf("JetBrainsMono-Regular", 13);
  double headerHeight = QFontMetricsF(header).height();
  double cameraHeight = QFontMetricsF(camera).height();
  double countAscent = std::max(QFontMetricsF(count).ascent(), QFontMetricsF(countLabel).ascent());
  double countDescent =
      std::max(QFontMetricsF(count).descent(), QFontMetricsF(countLabel).descent());
  double gridHeight = QFontMetricsF(grid).height();

  double headerTop() const { return insetTop; }
  double cameraTop() const { return headerTop() + headerHeight + 14; }
  double countTop() const { return cameraTop() + cameraHeight + 4; }
  double ruleTop() const { return countTop() + countAscent + countDescent + 16; }
  double gridTop() const { return ruleTop() + 2 + 16; }
  double height() const { return gridTop() + 5 * gridHeight + 4 * 9 + insetBottom; }
};

void drawText(QPainter& p, const QRectF& box, int flags, const QString& s) {
  DrawnTexts::report(s);
  p.drawText(box, flags, s);
}

void paintStamp(QPainter& p, const QRectF& paper, bool phone, double stamp) {
  const double progress = std::clamp(stamp, 0.0, 1.0);
  const QString first = phone ? "BACKED UP" : "CLEAR TO FORMAT";
  const QString second = phone ? "LIVE PHOTOS PAIRED" : "IN YOUR CAMERA";
  const QFont big = fontOf("JetBrainsMono-ExtraBold", 19);
  const QFont small = fontOf("JetBrainsMono-ExtraBold", 9, 0.9);
  const QFontMetricsF bigMetrics(big), smallMetrics(small);
  const double textWidth =
      std::max(bigMetrics.horizontalAdvance(first), smallMetrics.horizontalAdvance(second));
  const QSizeF size(textWidth + 28, bigMetrics.height() + 3 + smallMetrics.height() + 17);
  // Anchored at the paper's bottom trailing corner, then moved 22 left and 30 down.
  const QRectF box(paper.right() - size.width() - 22, paper.bottom() - size.height() + 30,
                   size.width(), size.height());
  p.save();
  p.setOpacity(p.opacity() * progress);
  p.translate(box.center());
  p.rotate(-9);
  const double grow = 1 + 1.2 * (1 - progress);
  p.scale(grow, grow);
  const QRectF local(-size.width() / 2, -size.height() / 2, size.width(), size.height());
  const QColor green = fixed("stampGreen");
  p.fillPath(continuousRoundedRect(local, 9), fixed("paper"));
  // The border lies inside the outline: a 4-wide stroke centred 2 inside it.
  QPen border(green, 4);
  p.setPen(border);
  p.setBrush(Qt::NoBrush);
  p.drawPath(continuousRoundedRect(local.adjusted(2, 2, -2, -2), 7));
  p.setPen(green);
  p.setFont(big);
  const double top = local.top() + 8;
  drawText(p, QRectF(local.left(), top, local.width(), bigMetrics.height()), Qt::AlignCenter,
           first);
  p.setFont(small);
  drawText(
      p, QRectF(local.left(), top + bigMetrics.height() + 3, local.width(), smallMetrics.height()),
      Qt::AlignCenter, second);
  p.restore();
}

}  // namespace

QString ticketNumberText(int number) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(status));
  if (U_FAILURE(status) || !format) return QString::asprintf("NO. %04d", number);
  format->setGroupingUsed(false);
  format->setMinimumIntegerDigits(4);
  icu::UnicodeString out;
  format->format(static_cast<int32_t>(number), out);
  return "NO. " + fromIcu(out);
}

QString ticketDateText(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::getDefault();
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) return {};
  const icu::UnicodeString pattern = generator->getBestPattern("yMMMd", status);
  if (U_FAILURE(status)) return {};
  icu::SimpleDateFormat format(pattern, locale, status);  // the default time zone
  if (U_FAILURE(status)) return {};
  icu::UnicodeString out;
  format.format(date.secondsSince1970 * 1000.0, out);
  return fromIcu(out);
}

QSizeF ClaimTicketPaper::size() const { return {paperWidth, Layout().height()}; }

void ClaimTicketPaper::paint(QPainter& p) const {
  const Layout l;
  const QRectF paper(0, 0, paperWidth, l.height());
  const QPainterPath outline = continuousRoundedRect(paper, 6);
  const QColor ink = fixed("paperInk"), dim = fixed("paperInkDim");

  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.translate(paper.center());
  p.rotate(-2.5);
  p.translate(-paper.center());
  paintSoftShadow(p, outline, 0.5, 35, 30);
  p.fillPath(outline, fixed("paper"));

  const double left = insetSide, right = insetSide + columnWidth;
  // Header.
  p.setFont(l.header);
  p.setPen(dim);
  const QRectF header(left, l.headerTop(), columnWidth, l.headerHeight);
  drawText(p, header, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("VESSIK · CLAIM TICKET"));
  drawText(p, header, Qt::AlignRight | Qt::AlignVCenter, ticketNumberText(data.number));

  // Camera: one line, cut at its end.
  p.setFont(l.camera);
  p.setPen(ink);
  const QString camera = QFontMetricsF(l.camera).elidedText(text(data.camera), Qt::ElideRight,
                                                            columnWidth, Qt::TextSingleLine);
  drawText(p, QRectF(left, l.cameraTop(), columnWidth, l.cameraHeight),
           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, camera);

  // Count and its label on one baseline.
  const double baseline = l.countTop() + l.countAscent;
  const QString count = QString::number(data.count);
  p.setFont(l.count);
  DrawnTexts::report(count);
  p.drawText(QPointF(left, baseline), count);
  const double labelLeft = left + QFontMetricsF(l.count).horizontalAdvance(count) + 10;
  p.setFont(l.countLabel);
  p.setPen(dim);
  const QString label = QFontMetricsF(l.countLabel)
                            .elidedText(text(data.countLabel), Qt::ElideRight,
                                        std::max(0.0, right - labelLeft), Qt::TextSingleLine);
  DrawnTexts::report(label);
  p.drawText(QPointF(labelLeft, baseline), label);

  // The dashed rule, edge to edge.
  QPen rule(fixed("paperRule"), 2);
  rule.setDashPattern({3.0, 2.5});  // 6 on, 5 off at width 2
  rule.setCapStyle(Qt::FlatCap);
  p.setPen(rule);
  p.drawLine(QPointF(0, l.ruleTop() + 1), QPointF(paperWidth, l.ruleTop() + 1));

  // The grid.
  const QString rows[5][2] = {
      {"Copies", text(data.copies)},
      {"Size", text(data.size)},
      {"Mismatches", "0"},
      {data.phone ? "iPhone" : "Card", "untouched"},
      {"Date", ticketDateText(data.date)},
  };
  p.setFont(l.grid);
  const QFontMetricsF gridMetrics(l.grid);
  double y = l.gridTop();
  for (const auto& row : rows) {
    const QRectF line(left, y, columnWidth, l.gridHeight);
    p.setPen(dim);
    drawText(p, line, Qt::AlignLeft | Qt::AlignVCenter, row[0]);
    const double room = columnWidth - gridMetrics.horizontalAdvance(row[0]) - 12;
    p.setPen(ink);
    drawText(p, line, Qt::AlignRight | Qt::AlignVCenter,
             gridMetrics.elidedText(row[1], Qt::ElideRight, std::max(0.0, room)));
    y += l.gridHeight + 9;
  }

  if (stamp > 0) paintStamp(p, paper, data.phone, stamp);
  p.restore();
}

}  // namespace vessik::app
