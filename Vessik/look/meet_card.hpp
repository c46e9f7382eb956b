#pragma once
// The meet card: a 540 × 960 portrait of the mascot with its name, painted with QPainter only.
// Always in the colours it is given (the dark ones), never the app's appearance.

#include <QByteArray>
#include <QColor>
#include <QImage>

#include "Vessik/foundation/vessik_setup.hpp"
#include "Vessik/run/meet_card_save.hpp"

class QPainter;

namespace vessik::app {

struct MeetCardPalette {
  QColor background;
  QColor ink;
  QColor muted;
  QColor badge;
  QColor badgeInk;
};

/// The kit's dark colours; always there.
MeetCardPalette darkMeetCardPalette();

inline constexpr double meetCardWidth = 540;
inline constexpr double meetCardHeight = 960;

/// Paints the card with its top-left corner at the painter's origin, in card points.
void paintMeetCard(QPainter& painter, const VessikSetup& setup, const MeetCardPalette& palette);

/// The card at scale × its size (2: 1080 × 1920), opaque.
QImage renderMeetCard(const VessikSetup& setup, const MeetCardPalette& palette, double scale = 2);

/// The card in the dark colours at × 2, encoded as PNG; empty when no picture could be made.
QByteArray meetCardPng(const VessikSetup& setup);

}  // namespace vessik::app
