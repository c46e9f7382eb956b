#pragma once
// The desk's memory card seen from the front (cut corner, gold contacts, a paper label with the
// name, the model line and one detail line), painted at its design size of 200 × 260 points.
// QPainter only and re-entrant, so the share clip paints it on its own thread. The card's
// colours are fixed, whatever the app's appearance.

#include <QSizeF>
#include <QString>

class QPainter;

namespace vessik::app {

struct CardObjectFace {
  QString name;
  QString model;    // drawn in capitals
  QString details;  // drawn in capitals, on up to two lines
};

inline constexpr QSizeF cardObjectSize{200, 260};

/// Paints the card with its top-left corner at the painter's origin, at 200 × 260 points; the
/// caller scales. Leaves the painter's state as it found it.
void paintCardObject(QPainter& painter, const CardObjectFace& face);

}  // namespace vessik::app
