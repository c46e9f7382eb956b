#pragma once
// Qt's own animations (transitions, behaviours, the controls' fades) on the kit's clock: they
// move only when the tool moves the clock, so a render never catches one half-way by accident
// of how fast the machine is.

namespace vessik::app::snapshot {

/// Installs the driver for the rest of the process; call once, after the application is made.
void runQtAnimationsOnTheClock();

/// Runs Qt's animations to their end without moving the kit's clock: the kit's own motions are
/// what a scene's time pins; a transition or a fade is drawn where it rests.
void settleQtAnimations();

}  // namespace vessik::app::snapshot
