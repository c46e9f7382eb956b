#pragma once
// The paper claim ticket of a finished run: header, camera, count, a dashed rule and five rows
// on a tilted paper with its shadow, and the green stamp landing on its bottom trailing corner.
// QPainter only; the paper's colours are fixed, whatever the app's appearance.

#include <QSizeF>
#include <QString>

#include "Vessik/run/run_services.hpp"

class QPainter;

namespace vessik::app {

struct ClaimTicketPaper {
  TicketShareData data;
  double stamp = 1;  // 0 or less: no stamp; 1 or more: landed; between: arriving

  /// The paper's untilted layout size in points (436 wide; its height follows the fonts).
  QSizeF size() const;
  /// Paints the tilted paper, its shadow and the stamp, the layout box's top-left corner at the
  /// painter's origin. The shadow and the stamp reach beyond that box. Leaves the painter's
  /// state as it found it.
  void paint(QPainter& painter) const;
};

/// "NO. 0007": the number in the current locale's digits, no grouping, at least four digits.
QString ticketNumberText(int number);
/// The date as abbreviated month, day and year in the current locale's order and time zone.
QString ticketDateText(Date date);

}  // namespace vessik::app
