#pragma once
// --check-layout: what a settled scene shows that no screen may show. The walk goes over the
// visible items of the window (popups included) and reports, one line each:
//   elided      a text shortened by its elide or line limit
//   clipped     an item (a text by its painted extent) cut by a clipping parent
//   outside     an item that runs past the window's edge
//   covers      a solid box or a bubble drawn over a text or a control it does not hold
//   overlaps    two interactive items (buttons, fields, menus, scroll bars, mouse areas that take
//               a button) covering each other, neither holding the other
//   hidden-scroll  a scroll area that holds more than it shows with no visible scroll bar or
//               indicator beside it
// An item is named by its QML type, its object name or its text, and the nearest named parent.
// An item marked `LayoutCheck.mayOverflow: true` (module Vessik.Look) is left out of the
// elided, clipped, outside and hidden-scroll checks, with everything inside it.
//
// Known faults: lines of known-layout-faults.txt (built into the tool), each
// "<case or scene> <WxH or *> <text the fault line holds>[  # note]", excuse the faults they match;
// an excused fault prints as "layout-known <line>: ..." and does not fail.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <vector>

namespace vessik::app::snapshot {

/// The faults of the window as it stands, "kind: item[: detail]", in drawing order.
QStringList layoutFaults(QQuickWindow& window);

struct KnownFault {
  int line = 0;
  QString scene;  // a case name or a scene name
  QString size;   // "WxH" or "*"
  QString text;   // held by the fault's line
};

/// The table built into the tool; a malformed line sets `error`.
std::vector<KnownFault> knownLayoutFaults(QString& error);
/// Parses a table's text.
std::vector<KnownFault> parseKnownFaults(const QString& text, QString& error);

}  // namespace vessik::app::snapshot
