#pragma once
// The numbers of the run clip's carry scene and of the claim ticket's slot over the clip's time:
// the source dropping in, twelve photo tiles flying into the drive row while the count climbs,
// then the ticket rising into the slot and being stamped. Pure functions of t; no Qt.

#include <array>

namespace vessik::app {

/// One photo tile at t: where its centre has moved from its start (points, y down), its scale
/// and its turn in degrees.
struct ShareCarryTile {
  double opacity = 0;
  double x = 0;
  double y = 0;
  double scale = 1;
  double angle = 0;
};

struct ShareRunCarry {
  static constexpr double width = 380;
  static constexpr double height = 430;
  static constexpr int tileCount = 12;
  static constexpr double tileWidth = 58;
  static constexpr double tileHeight = 38;
  static constexpr double rowTop = 358;  // the drive row's top edge

  double e = 0;         // the source's entrance, 0…1 (eased out over 0.7 s)
  long long count = 0;  // the count shown in the drive row
  std::array<ShareCarryTile, tileCount> tiles{};

  /// The scene at t seconds for a run of `count` files.
  static ShareRunCarry at(double t, long long count);
  /// The part of the count shown at t, 0…1 (from 0.8 s to 2.8 s).
  static double countProgress(double t);
  /// The tile's start, 0.8 + i × 1.4 / 11 s; each flies for 0.6 s.
  static double tileStart(int i);
};

/// The claim ticket's slot at t in the run clip: the carry scene fading out while the ticket
/// rises 760 points into place (3.0–3.5 s), the stamp landing (3.6–3.72 s), the salute from
/// 3.75 s.
struct ShareTicketSlot {
  double carryOpacity = 1;
  double ticketOffset = 760;  // points below its place
  double ticketOpacity = 0;
  double stamp = 0;  // 0…1
  bool saluting = false;

  static ShareTicketSlot at(double t);
};

}  // namespace vessik::app
