#pragma once
// The claim-ticket share card: the bell header, the headline, the ticket, the saluting mascot
// and the product's address on a dark card, in the story (540 × 960) or square (720 × 720)
// format; and the writing of its still as a PNG file in the caches folder.
// QPainter only and re-entrant: a frame may be painted on any thread.

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Vessik/run/run_services.hpp"

class QPainter;

namespace vessik::app {

/// The card's colours; the share pictures are always given the dark ones.
struct ShareCardPalette {
  QColor background;
  QColor ink;
  QColor inkDim;
};
ShareCardPalette darkShareCardPalette();

/// What fills the ticket's place on the card, painted with the slot's top-left corner at the
/// painter's origin (the card's scale for the ticket already applied) and given the slot's
/// size, which is the paper's layout size.
using TicketSlot = std::function<void(QPainter& painter, const QSizeF& slot)>;

struct TicketShareCard {
  TicketShareData data;
  TicketFormat shape = TicketFormat::story;
  std::optional<double> time;  // none: the still card
  TicketSlot ticketSlot;       // empty: the ticket paper with its stamp landed

  /// 540 × 960 (story) or 720 × 720 (square) points.
  static QSizeF sizeOf(TicketFormat shape);
  QSizeF size() const { return sizeOf(shape); }

  /// Paints the card with its top-left corner at the painter's origin, in points.
  void paint(QPainter& painter, const ShareCardPalette& palette) const;
  /// The card at `scale` × its size (2: 1080 × 1920 or 1440 × 1440 pixels), opaque; a null
  /// image when it cannot be had.
  QImage render(const ShareCardPalette& palette, double scale = 2) const;

  /// "Vessik-ticket-0007-story.png".
  static QString fileName(int number, TicketFormat shape);
  /// `$XDG_CACHE_HOME/Vessik/Tickets` (else `~/.cache/Vessik/Tickets`).
  static std::filesystem::path ticketsFolder();

  /// Renders the still card at ×2 in the dark palette and writes it atomically into `folder`
  /// (made on demand), replacing a picture of that name. Its path, or none: a failed render or
  /// encoding logs nothing, a failed write logs "Vessik: could not write the ticket image: …".
  static std::optional<std::filesystem::path> writePNG(
      const TicketShareData& data, TicketFormat shape,
      const std::filesystem::path& folder = ticketsFolder());
};

/// Sharing whose pictures are TicketShareCard::writePNG's into `folder` (empty: ticketsFolder(),
/// read at each write) and whose video is the run's share clip there, made by a job of its own.
std::shared_ptr<Sharing> ticketSharing(std::filesystem::path folder = {});

}  // namespace vessik::app
