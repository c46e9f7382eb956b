/*
 * Turns a card's check-in into a guest and decides the order in which guests are served. guestFor
 * fills the fields that rank reads, orderedGuests sorts by that rank, and primaryGuest takes the
 * first sorted guest that needs the user. The plan matchedPlan returns is in the form countProfile
 * accepts, and without one the camera's own names are used.
 */
#include "Vessik/deskwords/guest_rules.hpp"

#include <algorithm>
#include <numeric>

#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

int DeskGuest::rank() const {
  // Tested first, so a finished card sinks to the end whatever its other fields say.
  if (done) return 3;
  if (autopilot) return 0;
  // A missing count is not zero: a card still counting, or whose count failed, ranks 1 with the
  // cards that have something new.
  if (newCount && *newCount == 0) return 2;
  return 1;
}

namespace {

std::string trimmedName(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  // Text made only of blanks gives an empty string, as first has then reached last.
  return text.substr(first, last - first);
}

// A match of kind confirm is left out: until the user agrees, its plan must neither name the guest
// nor start autopilot.
bool remembered(const PlanMatch& match) {
  return match.kind == PlanMatch::Kind::known || match.kind == PlanMatch::Kind::byModel;
}

std::optional<std::string> volumeLineOf(const MountedVolume& volume) {
  std::vector<std::string> parts;
  if (std::string name = trimmedName(volume.name); !name.empty()) parts.push_back(std::move(name));
  if (volume.capacityBytes) parts.push_back(byteText(*volume.capacityBytes));
  if (parts.empty()) return std::nullopt;
  return parts.size() == 1 ? parts[0] : parts[0] + " · " + parts[1];
}

}  // namespace

DeskGuest guestFor(const MountedVolume& volume, const CardCamera& camera, const PlanMatch& match,
                   const std::optional<DeskDone>& done) {
  DeskGuest guest;
  guest.volume = volume;
  guest.title = remembered(match) ? match.plan.name : camera.displayName();
  guest.make = camera.preset.id == CameraPreset::other().id ? "Camera" : camera.preset.make;
  guest.isNew = match.kind == PlanMatch::Kind::none;
  guest.counting = true;
  guest.type = camera.preset.make;
  // A done backup switches autopilot off, so a card checked in again with its result does not
  // count as one to run.
  guest.autopilot =
      remembered(match) && match.plan.mode == RunMode::autopilot && camera.looksLikeCamera && !done;
  guest.volumeLine = volumeLineOf(volume);
  guest.done = done;
  // The title stays the camera's display name meanwhile; the plan's name appears only as the
  // question.
  if (match.kind == PlanMatch::Kind::confirm) guest.maybeName = match.plan.name;
  return guest;
}

// Unlike remembered, this also returns the plan of a match still to be confirmed, so such a card
// is counted with that plan's prefix and folder pattern.
std::optional<SavedPlan> matchedPlan(const PlanMatch& match) {
  if (match.kind == PlanMatch::Kind::none) return std::nullopt;
  return match.plan;
}

CameraProfile countProfile(const CardCamera& camera, const std::optional<SavedPlan>& plan) {
  if (plan) return CameraProfile(plan->name, plan->prefix, plan->folderPattern, "", camera.preset);
  return CameraProfile(camera.displayName(), camera.preset.prefix, defaultFolderPattern, "",
                       camera.preset);
}

std::vector<DeskGuest> orderedGuests(const std::vector<DeskGuest>& guests) {
  // Positions are sorted instead of guests, so each guest is copied once, at the end. Ranks 3, 1,
  // 1 give the order 1, 2, 0.
  std::vector<std::size_t> order(guests.size());
  std::iota(order.begin(), order.end(), 0);
  // Ties are broken by position so the order never depends on the sort's stability.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int ra = guests[a].rank(), rb = guests[b].rank();
    return ra != rb ? ra < rb : a < b;
  });
  std::vector<DeskGuest> sorted;
  sorted.reserve(guests.size());
  for (std::size_t index : order) sorted.push_back(guests[index]);
  return sorted;
}

std::optional<std::string> primaryGuest(const std::vector<DeskGuest>& guests) {
  for (const DeskGuest& guest : orderedGuests(guests))
    if (!guest.done && !guest.counting && !guest.autopilot) return guest.id();
  return std::nullopt;
}

std::string countNote(const PlanReport& report, const MountedVolume& volume) {
  return volume.name + ": " + groupedNumber(report.wouldCopy) + " new, " +
         groupedNumber(report.alreadySafe) + " already safe. Counted by the engine.";
}

std::string countFailedNote(const MountedVolume& volume) {
  return volume.name + ": the engine couldn't count it.";
}

}  // namespace vessik::app
