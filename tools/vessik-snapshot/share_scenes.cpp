#include "share_scenes.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cmath>

#include "Vessik/sharing/drawn_texts.hpp"
#include "Vessik/sharing/ticket_paper.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "Vessik/sharing/ticket_share_json.hpp"
#include "engine/core/json.hpp"

namespace vessik::app::snapshot {
namespace {

// Room around the paper for its tilt, its shadow and the stamp's overhang.
constexpr double paperMargin = 60;

bool readData(const QVariantMap& fixture, TicketShareData& data, QString& error) {
  if (!fixture.contains("data")) return true;
  try {
    const QByteArray text =
        QJsonDocument(QJsonObject::fromVariantMap(fixture.value("data").toMap())).toJson();
    data = ticketShareDataFromJson(json::parse(text.toStdString()));
    return true;
  } catch (const std::exception& failure) {
    error = QString("key data: ") + failure.what();
    return false;
  }
}

}  // namespace

std::optional<ShareSceneResult> renderShareScene(const QString& scene, const QVariantMap& fixture,
                                                 const QString& out, bool texts) {
  if (scene != "ticket-card" && scene != "ticket-paper") return std::nullopt;
  ShareSceneResult result;
  TicketShareData data;
  if (!readData(fixture, data, result.error)) return result;
  const ShareCardPalette palette = darkShareCardPalette();
  DrawnTexts drawn;
  QImage image;
  if (scene == "ticket-card") {
    TicketShareCard card{data, TicketFormat::story, std::nullopt, {}};
    const QString format = fixture.value("format", "story").toString();
    if (format == "square")
      card.shape = TicketFormat::square;
    else if (format != "story") {
      result.error = "format is story or square, not " + format;
      return result;
    }
    if (fixture.contains("time") && !fixture.value("time").isNull())
      card.time = fixture.value("time").toDouble();
    image = card.render(palette);
  } else {
    const ClaimTicketPaper paper{data, fixture.value("stamp", 1.0).toDouble()};
    const QSizeF size = paper.size();
    image = QImage(static_cast<int>(std::lround((size.width() + 2 * paperMargin) * 2)),
                   static_cast<int>(std::lround((size.height() + 2 * paperMargin) * 2)),
                   QImage::Format_RGB32);
    image.fill(palette.background);
    QPainter painter(&image);
    painter.scale(2, 2);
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
