/*
 * Paints the sort's share card for a moment t and turns it into a picture, a PNG file or a clip
 * order. The painter asks HubShareCardTiming::at for the layers' opacities, lays out those that
 * show from measured text heights, and has the script's scene draw the board. The still and the
 * clip's frames both go through renderHubShareCard, so they share one layout. Nothing is kept
 * between frames: a picture follows from the script, t and the scale alone.
 */
#include "look/hub_share_card.hpp"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "look/desk_sound.hpp"
#include "look/drawn_texts.hpp"
#include "look/fitted_lines.hpp"
#include "look/fonts.hpp"
#include "look/palette.hpp"
#include "look/product.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

// Card points: the margin left and right of the texts and the board, which leaves the board 540 −
// 2 × 36 = 468 wide.
constexpr double side = 36;
constexpr double boardHeight = 600;

// The name must be one the palette knows, since the lookup's result is dereferenced unchecked.
QColor dark(const char* name) {
  return resolve(*dynamicColorNamed(name), Appearance::dark).toQColor();
}

QFont shareSystemFont(double pixelSize, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  font.setWeight(weight);
  return font;
}

QFont shareMonoFont(double pixelSize, double tracking) {
  QFont font = fontForPostScriptName("JetBrainsMono-SemiBold");
  font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

QString hubText(const std::string& text) { return QString::fromStdString(text); }

// The text in lines of at most width at the largest size from full down to half where no word
// is cut (at most maxLines when given); at half, words may break anywhere.
FittedLines fit(const QString& text, double full, QFont::Weight weight, double width,
                std::size_t maxLines = 0) {
  // A 48-point sentence may shrink to 24, a 40-point folder name to 20. The callback builds the
  // font at each size tried, so measuring and drawing use the same font.
  return fitLines(text, width, full, full / 2, maxLines,
                  [weight](double size) { return shareSystemFont(size, weight); });
}

// y is the top of the first line; each further line starts one lineHeight lower. The caller sets
// the opacity first, as it also decides whether the lines are reported.
void drawLines(QPainter& p, const FittedLines& lines, double y, const QColor& colour) {
  p.setPen(colour);
  p.setFont(lines.font);
  for (const QString& line : lines.lines) {
    if (p.opacity() > 0) DrawnTexts::report(line);
    p.drawText(QRectF(side, y, hubShareCardWidth - 2 * side, lines.lineHeight),
               Qt::AlignHCenter | Qt::AlignTop, line);
    y += lines.lineHeight;
  }
}

void drawLine(QPainter& p, const QString& text, const QFont& font, double y, const QColor& colour) {
  p.setPen(colour);
  p.setFont(font);
  if (p.opacity() > 0) DrawnTexts::report(text);
  p.drawText(QRectF(side, y, hubShareCardWidth - 2 * side, QFontMetricsF(font).height()),
             Qt::AlignHCenter | Qt::AlignTop, text);
}

}  // namespace

// Layers are painted in the order opening, board, closing, and neighbours overlap while they
// cross-fade: at t = 1.675 the opening and the board are both at 0.5. A layer at 0 is skipped
// along with its text fitting.
void paintHubShareCard(QPainter& p, const HubShareScript& script, double t) {
  const HubShareCardTiming timing = HubShareCardTiming::at(t);
  const double width = hubShareCardWidth - 2 * side;
  const QColor ink = dark("ink");
  const QColor inkDim = dark("inkDim");
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(QRectF(0, 0, hubShareCardWidth, hubShareCardHeight), dark("canvas"));

  if (timing.opening > 0) {
    const FittedLines opening =
        fit(hubText(hubShareOpening(script.data)), 48, QFont::DemiBold, width);
    p.setOpacity(timing.opening);
    drawLines(p, opening, (hubShareCardHeight - opening.height()) / 2, ink);
  }

  if (timing.board > 0) {
    const QFont kicker = shareMonoFont(12, 2.28);
    const FittedLines folder = fit(hubText(script.data.folder), 40, QFont::DemiBold, width, 1);
    const QFont lead = shareSystemFont(17, QFont::Normal);
    // This sum must match the steps y takes below (kicker, 6, folder, 6, lead), or the heading and
    // board are no longer centred together.
    const double headingHeight =
        QFontMetricsF(kicker).height() + 6 + folder.height() + 6 + QFontMetricsF(lead).height();
    // Centres heading, a gap of 16 and the board on the card: a heading 100 high gives (960 − 100
    // − 16 − 600) / 2 = 122.
    double y = (hubShareCardHeight - headingHeight - 16 - boardHeight) / 2;
    // The heading fades in within the board's own fade, so the two multiply: at t = 1.675 that is
    // 0.5 × 0.4375, about 0.22.
    p.setOpacity(timing.board * timing.heading);
    drawLine(p, "VESSIK · SORTED", kicker, y, inkDim);
    y += QFontMetricsF(kicker).height() + 6;
    drawLines(p, folder, y, ink);
    y += folder.height() + 6;
    drawLine(p, "Sorted by what's in it, on this computer.", lead, y, inkDim);
    y += QFontMetricsF(lead).height() + 16;

    // setOpacity replaces the earlier value, so the board drops the heading's slower fade here.
    p.setOpacity(timing.board);
    // The inner save keeps the shift and the clip to the board; the closing below is placed in
    // card coordinates again.
    p.save();
    p.translate(side, y);
    p.setClipRect(QRectF(0, 0, width, boardHeight));
    // The scene's counts and its planes must be read at the same boardTime, so that a count rises
    // just as its plane lands.
    script.scene(timing.boardTime)
        .draw(p, QSizeF(width, boardHeight), timing.boardTime, true, Appearance::dark);
    p.restore();
  }

  if (timing.closing > 0) {
    const FittedLines sentence =
        fit(hubText(hubShareClosing(script.data)), 48, QFont::DemiBold, width);
    const QFont lead = shareSystemFont(17, QFont::Normal);
    const QFont handle = shareMonoFont(16, 3.04);
    const double handleHeight = QFontMetricsF(handle).height();
    const double leadHeight = QFontMetricsF(lead).height();
    // The handle is pinned with its foot 64 above the card's bottom edge; the sentence and lead
    // are placed in the room above it.
    const double handleTop = hubShareCardHeight - 64 - handleHeight;
    // A column of spacer, sentence, line, spacer and handle, 16 apart: the two spacers share
    // what is left.
    const double spacer = std::max(0.0, (handleTop - 4 * 16 - sentence.height() - leadHeight) / 2);
    p.setOpacity(timing.closing);
    // With handleTop 875, a sentence 116 high and a lead of 20, the spacer is (875 − 64 − 116 −
    // 20) / 2 = 337.5 and the sentence starts at 353.5.
    drawLines(p, sentence, spacer + 16, ink);
    drawLine(p, "Files safe and ready for AI editing.", lead, spacer + 16 + sentence.height() + 16,
             inkDim);
    drawLine(p,
             QString::fromUtf8(productSocialHandle.data(),
                               static_cast<qsizetype>(productSocialHandle.size())),
             handle, handleTop, dark("brassInk"));
  }
  p.restore();
}

QImage renderHubShareCard(const HubShareScript& script, double t, double scale) {
  const QSize size(static_cast<int>(std::lround(hubShareCardWidth * scale)),
                   static_cast<int>(std::lround(hubShareCardHeight * scale)));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels; the fill also covers an edge that rounding the size
  // may leave partly painted.
  image.fill(dark("canvas"));
  QPainter painter(&image);
  // Scaling the painter keeps the layout in card points, so text wraps the same way at any scale.
  painter.scale(scale, scale);
  paintHubShareCard(painter, script, t);
  painter.end();
  return image;
}

// A relative XDG_CACHE_HOME is ignored. With no usable variable the result is an empty path, and a
// name joined to that would be relative to the working directory.
fs::path shareCachesFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache";
  return {};
}

// The PNG is encoded in memory first, so a failed encoding returns none before any file is
// touched, and without a log line. A failed write throws, and is caught and logged.
std::optional<fs::path> writeHubSharePNG(const HubShareData& data, const fs::path& caches) {
  const QImage image = renderHubShareCard(HubShareScript(data), hubShareStillTime);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    return std::nullopt;
  }
  const fs::path file = caches / "Vessik/Sorts" / (hubShareBaseName(data.folder) + ".png");
  try {
    writeFileAtomically(file, std::string_view(bytes.constData(), bytes.size()));
  } catch (const std::exception& error) {
    logLine(std::string("could not write the sort's picture: ") + error.what());
    return std::nullopt;
  }
  return file;
}

media::ShareClipOrder hubShareClipOrder(const HubShareData& data, const fs::path& caches) {
  media::ShareClipOrder order;
  order.files = media::ShareClipFiles::in(caches / "Vessik/Sorts", hubShareBaseName(data.folder));
  // Must equal the card's size at renderHubShareCard's default scale of 2, which the frames below
  // use.
  order.width = 1080;
  order.height = 1920;
  order.seconds = hubShareClipSeconds;
  // Built once and shared by the frame callback's copies, which may outlive this call. It is
  // const, so painting on another thread only reads it.
  auto script = std::make_shared<const HubShareScript>(data);
  order.frame = [script](std::int64_t, double t) {
    auto image = std::make_shared<QImage>(renderHubShareCard(*script, t));
    // The frame points straight into the image's pixels; passing the shared image along keeps them
    // alive as long as the frame is held.
    return media::ShareFrame{image->width(), image->height(), image->bytesPerLine(),
                             image->constBits(), image};
  };
  order.sound = []() -> std::optional<media::ShareSound> {
    // 6.0 on the clip is 4.5 on the board's clock, the moment the scene turns to landed, so the
    // strike falls on "SORTED".
    const auto track = stampTrack(1, 6.0, hubShareClipSeconds);
    if (!track) return std::nullopt;
    return media::ShareSound{track->sampleRate, 1, track->samples};
  };
  order.failureLine = "could not make the sort's share clip: ";
  return order;
}

}  // namespace vessik::app
