/*
 * Draws the claim-ticket card with QPainter and saves its still as a PNG. The layout runs from
 * both ends: the header, and in the story the headline, from the top down, then the address and
 * the mascot from the bottom up, with the ticket in between. Rendering runs the same painting on
 * an opaque image, which is encoded in memory and then written to disk. The Sharing object at the
 * end chooses the folder and hands video orders to a job. Layout is in points; only the render
 * scale turns them into pixels.
 */
#include "ticket_share_card.hpp"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/log.hpp"
#include "look/bell_icon.hpp"
#include "look/drawn_texts.hpp"
#include "look/figure_painter.hpp"
#include "look/fonts.hpp"
#include "look/palette.hpp"
#include "look/product.hpp"
#include "run_share_clip.hpp"
#include "share_clip_video_job.hpp"
#include "ticket_paper.hpp"

namespace vessik::app {
namespace {

// One format's fixed measures in points; the rest of the layout comes from these and from the font
// metrics.
struct Shape {
  QSizeF size;
  double top, side, bottom;
  bool story;
  double aboveTicket, belowTicket, ticketScale;  // the square's ticket fits its 400 high slot
  double mascotWidth;
};

// The fields are filled by position, so a field added to Shape needs its value in both rows.
// Across, the square leaves 720 - 2 * 48 = 624 points for its content and the story 540 - 2 * 40 =
// 460.
Shape shapeOf(TicketFormat format) {
  if (format == TicketFormat::square) return {{720, 720}, 36, 48, 30, false, 30, 30, 0.82, 130};
  return {{540, 960}, 84, 40, 72, true, 44, 40, 1, 170};
}

// QFont takes whole pixel sizes, hence the rounding. Tracking is an absolute distance added
// between letters, not a percentage.
QFont cardFont(const char* postScriptName, double size, double tracking = 0) {
  QFont font = fontForPostScriptName(postScriptName);
  font.setPixelSize(static_cast<int>(std::lround(size)));
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

// The name must be one that dynamicColorNamed knows, since its result is dereferenced.
QColor cardDark(const char* name) {
  return resolve(*dynamicColorNamed(name), Appearance::dark).toQColor();
}

// The line break is what Headline splits on, giving two lines that are measured and drawn
// separately.
const QString headline = QStringLiteral("Every clip.\nChecked twice.");

// The headline's lines, each as wide as it needs, one line height apart.
struct Headline {
  QFont font;
  QStringList lines = headline.split('\n');
  double lineHeight() const { return QFontMetricsF(font).height(); }
  double height() const { return lineHeight() * static_cast<double>(lines.size()); }
  // The widest line decides, rounded up so that a box of this width is not a fraction of a point
  // too narrow.
  double width() const {
    double w = 0;
    for (const QString& line : lines) w = std::max(w, QFontMetricsF(font).horizontalAdvance(line));
    return std::ceil(w);
  }
  // Sets the font but not the pen: the caller has to choose the ink first.
  void paint(QPainter& p, const QRectF& box, Qt::Alignment align) const {
    p.setFont(font);
    double y = box.top();
    for (const QString& line : lines) {
      DrawnTexts::report(line);
      p.drawText(QRectF(box.left(), y, box.width(), lineHeight()), align | Qt::AlignTop, line);
      y += lineHeight();
    }
  }
};

void logLineOf(const QString& line) { logLine(line.toStdString()); }

}  // namespace

ShareCardPalette darkShareCardPalette() {
  return {cardDark("canvas"), cardDark("ink"), cardDark("inkDim")};
}

QSizeF TicketShareCard::sizeOf(TicketFormat shape) { return shapeOf(shape).size; }

void TicketShareCard::paint(QPainter& p, const ShareCardPalette& palette) const {
  const Shape s = shapeOf(shape);
  const double width = s.size.width() - 2 * s.side;
  // Paired with the restore at the end, so the hints, font and pen set here do not reach the
  // caller.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(QRectF(QPointF(0, 0), s.size), palette.background);

  // Header: the bell, then the maker's line.
  QFont headerFont;
  headerFont.setPixelSize(14);
  const QFontMetricsF headerMetrics(headerFont);
  const QString carried = QStringLiteral("Carried by Vessik");
  const double headerHeight = std::max(16.0, headerMetrics.height());
  // Bell 18 wide, a gap of 8, then the text; the 26 used for the text below is this 18 + 8.
  const double headerWidth = 18 + 8 + headerMetrics.horizontalAdvance(carried);
  double y = s.top;
  const double headerLeft = (s.size.width() - headerWidth) / 2;
  p.save();
  // Centres the 16 high bell in a line that may be taller: in a 20 point line it moves down by 2.
  p.translate(headerLeft, y + (headerHeight - 16) / 2);
  paintBellIcon(p, QSizeF(18, 16), fixedColorNamed("brass")->toQColor(),
                fixedColorNamed("brassDark")->toQColor());
  p.restore();
  p.setFont(headerFont);
  p.setPen(palette.inkDim);
  DrawnTexts::report(carried);
  p.drawText(QRectF(headerLeft + 26, y, headerWidth - 26, headerHeight),
             Qt::AlignLeft | Qt::AlignVCenter, carried);
  y += headerHeight;

  // The square draws its headline only after the ticket, still with this pen, which the save and
  // restore around the ticket preserve.
  p.setPen(palette.ink);
  if (s.story) {
    const Headline h{cardFont("InstrumentSerif-Regular", 52)};
    y += 22;
    h.paint(p, QRectF(s.side, y, width, h.height()), Qt::AlignHCenter);
    y += h.height();
  }

  // Measured from the bottom up: the address, the footer row above it.
  const QFont addressFont = cardFont("JetBrainsMono-Regular", 12, 1.68);
  const double addressHeight = QFontMetricsF(addressFont).height();
  const double addressTop = s.size.height() - s.bottom - addressHeight;
  const double footerBottom = addressTop - 18;
  // The figure is painted from its width alone; the layout reckons with 3:4 proportions, so 170
  // wide takes about 227 in height.
  const double mascotHeight = s.mascotWidth * 4 / 3;

  // The ticket's slot, scaled about its top centre; where the system's fonts make the paper
  // taller than the room above the mascot, it shrinks rather than run under the footer.
  const ClaimTicketPaper paper{data, 1};
  // Measured from the paper even when ticketSlot does the painting, so that both fill the same
  // box.
  const QSizeF slot = paper.size();
  y += s.aboveTicket;
  double scale = s.ticketScale;
  if (s.story) {
    // A paper 330 high with room for 300 is drawn at 300 / 330, about 0.91. Without positive room
    // the plain scale stays, as the division would give an empty or mirrored ticket.
    const double room = footerBottom - mascotHeight - s.belowTicket - y;
    if (slot.height() * scale > room && room > 0) scale = room / slot.height();
  }
  p.save();
  // Read from the last step back: the slot is centred on x = 0, scaled, then moved into place. In
  // the square a 436 wide paper becomes about 358 wide, so its left edge lands near 360 - 179 =
  // 181, while its top stays at y.
  p.translate(s.size.width() / 2, y);
  p.scale(scale, scale);
  p.translate(-slot.width() / 2, 0);
  if (ticketSlot)
    ticketSlot(p, slot);
  else
    paper.paint(p);
  p.restore();

  // At 3.74 the arm keeps its default pose, from 3.75 on it takes the salute angle; the still,
  // having no time, salutes too.
  const bool salute = !time || *time >= 3.75;
  FigurePose pose;
  if (salute) pose.armAngle = kSaluteAngle;
  if (s.story) {
    p.save();
    p.translate((s.size.width() - s.mascotWidth) / 2, footerBottom - mascotHeight);
    paintFigure(p, data.look, pose, s.mascotWidth);
    p.restore();
  } else {
    const Headline h{cardFont("InstrumentSerif-Regular", 40)};
    // Headline, gap of 20 and mascot are centred as one block. At the limit of 624 points the
    // headline is left 624 - 20 - 130 = 474.
    const double rowWidth = std::min(width, h.width() + 20 + s.mascotWidth);
    const double rowLeft = (s.size.width() - rowWidth) / 2;
    const double headlineWidth = rowWidth - 20 - s.mascotWidth;
    h.paint(p, QRectF(rowLeft, footerBottom - 30 - h.height(), headlineWidth, h.height()),
            Qt::AlignLeft);
    p.save();
    p.translate(rowLeft + headlineWidth + 20, footerBottom - mascotHeight);
    paintFigure(p, data.look, pose, s.mascotWidth);
    p.restore();
  }

  const QString address =
      QString::fromUtf8(productWebAddress.data(), static_cast<qsizetype>(productWebAddress.size()))
          .toUpper();
  p.setFont(addressFont);
  p.setPen(palette.inkDim);
  DrawnTexts::report(address);
  p.drawText(QRectF(s.side, addressTop, width, addressHeight), Qt::AlignHCenter | Qt::AlignTop,
             address);
  p.restore();
}

QImage TicketShareCard::render(const ShareCardPalette& palette, double scale) const {
  // Written as a negation so that NaN, which fails the comparison, is refused too; isfinite takes
  // care of infinity.
  if (!(scale > 0) || !std::isfinite(scale)) return {};
  const QSizeF points = size();
  QImage image(static_cast<int>(std::lround(points.width() * scale)),
               static_cast<int>(std::lround(points.height() * scale)), QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(palette.background);
  QPainter painter(&image);
  // From here on paint works in points: at scale 2 the point (270, 480) lands on pixel (540, 960).
  painter.scale(scale, scale);
  paint(painter, palette);
  painter.end();
  return image;
}

// The number is padded but not cut: 7 gives 0007, 12345 stays whole. The digits are plain ones, so
// the file name does not change with the locale as the number on the paper does.
QString TicketShareCard::fileName(int number, TicketFormat shape) {
  return QString::asprintf("Vessik-ticket-%04d-", number) +
         (shape == TicketFormat::story ? "story" : "square") + ".png";
}

std::filesystem::path TicketShareCard::ticketsFolder() {
  const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return std::filesystem::path(caches.toStdString()) / "Vessik" / "Tickets";
}

std::optional<std::filesystem::path> TicketShareCard::writePNG(
    const TicketShareData& data, TicketFormat shape, const std::filesystem::path& folder) {
  const QImage image =
      TicketShareCard{data, shape, std::nullopt, {}}.render(darkShareCardPalette());
  if (image.isNull()) return std::nullopt;
  // Encoding into memory first means that a failed encoding leaves the folder and an earlier
  // picture untouched.
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return std::nullopt;
  }
  // A folder that cannot be made shows up as the write's failure below.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / fileName(data.number, shape).toStdString();
  QSaveFile file(QString::fromStdString(path.string()));
  // The steps run in this order and end at the first failure. Without a commit QSaveFile drops
  // what was written and leaves an earlier file of that name as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
    logLineOf("could not write the ticket image: " + file.errorString());
    return std::nullopt;
  }
  return path;
}

namespace {

class TicketSharing : public Sharing {
 public:
  explicit TicketSharing(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::optional<std::filesystem::path> writeTicket(const TicketShareData& data,
                                                   TicketFormat format) override {
    return TicketShareCard::writePNG(data, format, folder());
  }
  // The caller owns the returned job; the folder is settled here, when the order is made.
  std::unique_ptr<ShareVideoJob> startVideo(const TicketShareData& data, VideoDone done) override {
    return std::make_unique<ShareClipVideoJob>(runShareClipOrder(data, folder()), std::move(done));
  }

 private:
  std::filesystem::path folder() const {
    return folder_.empty() ? TicketShareCard::ticketsFolder() : folder_;
  }
  std::filesystem::path folder_;
};

}  // namespace

std::shared_ptr<Sharing> ticketSharing(std::filesystem::path folder) {
  return std::make_shared<TicketSharing>(std::move(folder));
}

}  // namespace vessik::app
