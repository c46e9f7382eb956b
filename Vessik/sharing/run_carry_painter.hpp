#pragma once
// The run clip's carry scene at t, 380 × 430 points: the card (or the phone) dropping in, twelve
// photo tiles flying from it into the drive row while the count climbs. QPainter only and
// re-entrant; always in the kit's dark colours.

#include "Vessik/run/run_services.hpp"

class QPainter;

namespace vessik::app {

/// Paints the scene with its top-left corner at the painter's origin. Leaves the painter's
/// state as it found it.
void paintRunCarry(QPainter& painter, const TicketShareData& data, double t);

}  // namespace vessik::app
