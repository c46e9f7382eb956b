#include "run_share_clip.hpp"

#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <cstdio>
#include <memory>

#include "look/desk_sound.hpp"
#include "look/share_carry.hpp"
#include "run_carry_painter.hpp"
#include "ticket_paper.hpp"
#include "ticket_share_card.hpp"

namespace vessik::app {

std::string runShareBaseName(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "Vessik-run-%04d", number);
  return text;
}

void paintRunShareSlot(QPainter& p, const QSizeF& slot, const TicketShareData& data, double t) {
  const ShareTicketSlot at = ShareTicketSlot::at(t);
  const double opacity = p.opacity();
  if (at.carryOpacity > 0) {
    p.save();
    p.setOpacity(opacity * at.carryOpacity);
    p.translate((slot.width() - ShareRunCarry::width) / 2, 0);
    paintRunCarry(p, data, t);
    p.restore();
  }
  if (at.ticketOpacity > 0) {
    p.save();
    p.translate(0, at.ticketOffset);
    ClaimTicketPaper{data, at.stamp}.paint(p);
    p.restore();
  }
}

media::ShareClipOrder runShareClipOrder(const TicketShareData& data,
                                        const std::filesystem::path& folder) {
  media::ShareClipOrder order;
  order.files = media::ShareClipFiles::in(folder, runShareBaseName(data.number));
  order.width = 1080;
  order.height = 1920;
  order.seconds = runShareClipSeconds;
  const auto palette = darkShareCardPalette();
  order.frame = [data, palette](std::int64_t, double t) {
    TicketShareCard card{data, TicketFormat::story, t, [&data, t](QPainter& p, const QSizeF& slot) {
                           paintRunShareSlot(p, slot, data, t);
                         }};
    auto image = std::make_shared<QImage>(card.render(palette, 2));
    return media::ShareFrame{image->width(), image->height(), image->bytesPerLine(),
                             image->constBits(), image};
  };
  order.sound = [rings = data.rings]() -> std::optional<media::ShareSound> {
    const auto track = stampTrack(rings, 3.6, runShareClipSeconds);
    if (!track) return std::nullopt;
    return media::ShareSound{track->sampleRate, 1, track->samples};
  };
  order.failureLine = "could not make the Share run video: ";
  return order;
}

}  // namespace vessik::app
