/*
 * Turns a time in seconds into the numbers of the carry scene and the ticket slot, with no state
 * kept between calls, so times may be asked for in any order. The scene eases each tile along its
 * own window and counts up separately; the slot works alone.
 */
#include "share_carry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vessik::app {

namespace {

// NaN is tested first because std::clamp would hand it on, and llround has no count for it.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
double cube(double v) { return v * v * v; }

}  // namespace

double ShareRunCarry::countProgress(double t) { return clamp01((t - 0.8) / (2.8 - 0.8)); }

double ShareRunCarry::tileStart(int i) { return 0.8 + i * 1.4 / 11; }

ShareRunCarry ShareRunCarry::at(double t, long long count) {
  ShareRunCarry out;
  out.e = !(t > 0) ? 0 : 1 - cube(1 - std::min(t / 0.7, 1.0));
  out.count = std::llround(static_cast<double>(count) * countProgress(t));
  for (int i = 0; i < tileCount; ++i) {
    const double q = clamp01((t - tileStart(i)) / 0.6);
    const double s = q < 0.5 ? 2 * q * q : 1 - (2 - 2 * q) * (2 - 2 * q) / 2;
    const double d = i % 2 == 1 ? 1 : -1;
    const double swing = std::sin(std::numbers::pi * s);
    ShareCarryTile& tile = out.tiles[static_cast<std::size_t>(i)];
    // Fades over the first and last 15% of the flight: q = 0.075 gives 0.5.
    tile.opacity = q <= 0 || q >= 1 ? 0 : std::min({1.0, (1 - q) / 0.15, q / 0.15});
    tile.scale = 0.9 - 0.4 * s;
    tile.angle = 8 * d * swing;
    tile.x = d * 40 * swing;
    tile.y = 74.6 + 300.4 * s;
  }
  return out;
}

ShareTicketSlot ShareTicketSlot::at(double t) {
  ShareTicketSlot out;
  const double e = 1 - cube(1 - clamp01((t - 3) * 2));
  out.carryOpacity = 1 - e;
  out.ticketOffset = (1 - e) * 760;
  out.ticketOpacity = t >= 3 ? 1 : 0;
  out.stamp = clamp01((t - 3.6) / 0.12);
  out.saluting = t >= 3.75;
  return out;
}

}  // namespace vessik::app
