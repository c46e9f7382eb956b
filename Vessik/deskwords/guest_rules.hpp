#pragma once
// Who is at the desk and in which order: a card's guest from its camera and remembered plan, the
// display order, the primary guest, and the profile a card is counted with. Pure functions.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/deskwords/desk_guest.hpp"
#include "Vessik/foundation/plan_match.hpp"
#include "engine/backup/records/camera_profile.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/devices/card_camera.hpp"

namespace vessik::app {

/// The folder pattern of a camera without a saved plan.
inline constexpr const char* defaultFolderPattern = "{yyyy}/{yyyy}-{mm}-{month}";

/// The guest of a card being checked in: counting, no counts yet. Its volume line is the volume's
/// name trimmed and its capacity as text, joined with " · " (either left out when unknown).
DeskGuest guestFor(const MountedVolume& volume, const CardCamera& camera, const PlanMatch& match,
                   const std::optional<DeskDone>& done);

/// The plan a check-in found, none for a new camera.
std::optional<SavedPlan> matchedPlan(const PlanMatch& match);

/// The profile a card is counted with: the saved plan's names, else the camera's; no tag.
CameraProfile countProfile(const CardCamera& camera, const std::optional<SavedPlan>& plan);

/// Guests by rank, lowest first; equal ranks keep their order in guests.
std::vector<DeskGuest> orderedGuests(const std::vector<DeskGuest>& guests);

/// The volume path of the first guest in display order that is not done, not counting and not
/// on autopilot; none when there is none.
std::optional<std::string> primaryGuest(const std::vector<DeskGuest>& guests);

/// "<name>: 120 new, 30 already safe. Counted by the engine." (numbers grouped).
std::string countNote(const PlanReport& report, const MountedVolume& volume);
/// "<name>: the engine couldn't count it."
std::string countFailedNote(const MountedVolume& volume);

}  // namespace vessik::app
