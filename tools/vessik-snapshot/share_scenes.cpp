/*
 * Draws one of four share pictures from a fixture, saves it as a PNG and reports its pixel size
 * and, if asked, the texts drawn. An unknown scene name gives nullopt, so a caller can tell "not
 * mine" from a failure, which comes back as a result with ok false and an error. Ticket data or
 * sort data is read first, then the scene's branch fills one shared image, and a single save step
 * at the end serves all branches.
 */
#include "share_scenes.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cmath>

#include "Vessik/look/drawn_texts.hpp"
#include "Vessik/look/hub_share_card.hpp"
#include "Vessik/look/hub_share_script.hpp"
#include "Vessik/look/share_carry.hpp"
#include "Vessik/sharing/run_carry_painter.hpp"
#include "Vessik/sharing/run_share_clip.hpp"
#include "Vessik/sharing/ticket_paper.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "Vessik/sharing/ticket_share_json.hpp"
#include "engine/core/json.hpp"

namespace vessik::app::snapshot {
namespace {

// Room around the paper for its tilt, its shadow and the stamp's overhang.
constexpr double paperMargin = 60;

// Without "data" the caller's default value stands and the call succeeds. Otherwise the map goes
// through JSON text to reach the engine's parser, and whatever that or the reader throws becomes
// the error.
template <class Data, class Read>
bool readData(const QVariantMap& fixture, Data& data, QString& error, Read read) {
  if (!fixture.contains("data")) return true;
  try {
    const QByteArray text =
        QJsonDocument(QJsonObject::fromVariantMap(fixture.value("data").toMap())).toJson();
    data = read(json::parse(text.toStdString()));
    return true;
  } catch (const std::exception& failure) {
    error = QString("key data: ") + failure.what();
    return false;
  }
}

bool readData(const QVariantMap& fixture, TicketShareData& data, QString& error) {
  return readData(fixture, data, error, ticketShareDataFromJson);
}

}  // namespace

std::optional<ShareSceneResult> renderShareScene(const QString& scene, const QVariantMap& fixture,
                                                 const QString& out, bool texts) {
  if (scene != "ticket-card" && scene != "ticket-paper" && scene != "share-carry" &&
      scene != "sort-card")
    return std::nullopt;
  ShareSceneResult result;
  const ShareCardPalette palette = darkShareCardPalette();
  const double t = fixture.value("t", 0.0).toDouble();
  // Made before any painting and asked for its texts only after it, so it has to stay in scope
  // across all the branches.
  DrawnTexts drawn;
  QImage image;
  TicketShareData data;
  // The second test in this chain also does work: it reads the ticket data. When that succeeds the
  // test is false, and control falls through to the three scenes that use the data.
  if (scene == "sort-card") {
    HubShareData sort;
    if (!readData(fixture, sort, result.error, hubShareDataFromJson)) return result;
    image = renderHubShareCard(HubShareScript(sort), t);
  } else if (!readData(fixture, data, result.error)) {
    return result;
  } else if (scene == "share-carry") {
    // The carry scene at its own size, on the card's background.
    image = QImage(static_cast<int>(ShareRunCarry::width * 2),
                   static_cast<int>(ShareRunCarry::height * 2), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background has to be filled before painting.
    image.fill(palette.background);
    QPainter painter(&image);
    painter.scale(2, 2);
    paintRunCarry(painter, data, t);
  } else if (scene == "ticket-card") {
    TicketShareCard card{data, TicketFormat::story, std::nullopt, {}};
    const QString format = fixture.value("format", "story").toString();
    if (format == "square")
      card.shape = TicketFormat::square;
    else if (format != "story") {
      result.error = "format is story or square, not " + format;
      return result;
    }
    if (fixture.contains("time") && !fixture.value("time").isNull()) {
      const double time = fixture.value("time").toDouble();
      card.time = time;
      // The time is captured by value because it ends with this block; the data is captured by
      // reference because it outlives the render call below.
      card.ticketSlot = [&data, time](QPainter& p, const QSizeF& slot) {
        paintRunShareSlot(p, slot, data, time);
      };
    }
    image = card.render(palette);
  } else {
    const ClaimTicketPaper paper{data, fixture.value("stamp", 1.0).toDouble()};
    const QSizeF size = paper.size();
    // The margin counts on both sides and everything is doubled: a paper 300 wide gives (300 +
    // 120) × 2 = 840 pixels.
    image = QImage(static_cast<int>(std::lround((size.width() + 2 * paperMargin) * 2)),
                   static_cast<int>(std::lround((size.height() + 2 * paperMargin) * 2)),
                   QImage::Format_RGB32);
    image.fill(palette.background);
    QPainter painter(&image);
    painter.scale(2, 2);
    // Coming after the scale, this shift is in paper units, so 60 moves the paper by 120 pixels.
    painter.translate(paperMargin, paperMargin);
    paper.paint(painter);
  }
  if (image.isNull() || !image.save(out, "PNG")) {
    result.error = "cannot write " + out;
    return result;
  }
  result.ok = true;
  result.lines.append(QString("size %1x%2").arg(image.width()).arg(image.height()));
  if (texts)
    for (const QString& text : drawn.texts()) result.lines.append("text: " + text);
  return result;
}

}  // namespace vessik::app::snapshot
