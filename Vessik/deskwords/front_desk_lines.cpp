/*
 * Chooses what the desk says through ordered early returns, so a rule's place in the code is its
 * priority. deskLines sorts the guests with orderedGuests, gathers those not done, and lets the
 * phone speak only when no card is unfinished. After that come the empty desk, a running count,
 * the all-done endings and the waiting cards. greetingAt reduces a date to an hour for
 * greetingForHour, while deskLines takes its greeting as ready text and uses it only while a card
 * is being counted.
 */
#include "Vessik/deskwords/front_desk_lines.hpp"

#include <charconv>

#include "Vessik/deskwords/guest_rules.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/locale_text.hpp"

namespace vessik::app {

namespace {

constexpr const char* planFirst = "I'll show you the plan before anything is copied.";
constexpr const char* ejectReady = "Eject when you're ready.";

}  // namespace

std::string greetingForHour(int hour) {
  if (hour >= 4 && hour <= 11) return "Good morning";
  if (hour >= 12 && hour <= 17) return "Good afternoon";
  // Takes the hours on both sides of midnight, 18 to 23 and 0 to 3, so no test has to span the
  // wrap.
  return "Good evening";
}

std::string greetingAt(Date date) {
  // The zone is read afresh: a zone changed while the app runs shows at the next greeting.
  const std::string text = formatDate(date, "H", currentZoneId());
  // Stays 0 when the text holds no leading number, which then greets with "Good evening".
  int hour = 0;
  std::from_chars(text.data(), text.data() + text.size(), hour);
  return greetingForHour(hour);
}

DeskLines deskLines(const std::vector<DeskGuest>& guests, const std::optional<PhoneGuest>& phone,
                    const std::string& greeting) {
  std::vector<DeskGuest> unfinished;
  // Both lists keep display order, so the front of unfinished is the card to take next.
  const std::vector<DeskGuest> ordered = orderedGuests(guests);
  for (const DeskGuest& guest : ordered)
    if (!guest.done) unfinished.push_back(guest);

  // Comes before the test for an empty desk, so the phone is heard with no cards plugged in and
  // also when the plugged cards are all done, even if one of them is short of copies.
  if (phone && unfinished.empty()) {
    if (phone->needsTrust)
      return {"Unlock your iPhone and tap Trust.",
              "I'll move on by myself the moment it lets me in."};
    if (!phone->done)
      return {phone->name + " is waiting.", "I never delete anything from your phone."};
    return {phone->name + " is backed up.",
            "You can unplug it. I never delete anything from your phone."};
  }
  if (guests.empty()) return {"Plug in a card, or sort a folder.", ""};
  for (const DeskGuest& guest : guests)
    if (guest.counting) return {greeting + ". Checking the lobby.", "Counting what's new."};
  if (unfinished.empty()) {
    // A card with fewer copies than asked for stays with the user until its copy is made, as its
    // hand back said.
    std::vector<std::string> shortOfCopies;
    // done can be read without a test here: unfinished is empty, so each guest has one.
    for (const DeskGuest& guest : ordered)
      if (std::holds_alternative<RunVerdict::Partial>(guest.done->verdict.value))
        shortOfCopies.push_back(guest.title);
    // A lone card gets its numbers: with 1 verified of 2 required, "Blue cam has 1 of 2 copies."
    if (ordered.size() == 1 && !shortOfCopies.empty()) {
      const auto& partial = std::get<RunVerdict::Partial>(ordered.front().done->verdict.value);
      return {ordered.front().title + " has " + std::to_string(partial.verified) + " of " +
                  std::to_string(partial.required) + " copies.",
              "Keep the card until the other drive gets its copy."};
    }
    // Several cards were finished and at least one is short; only the short ones are named, in
    // display order.
    if (!shortOfCopies.empty())
      return {"All done but " + joinedWithAnd(shortOfCopies) + ".",
              shortOfCopies.size() == 1
                  ? "Keep that card until the other drive gets its copy."
                  : "Keep those cards until the other drive gets their copies."};
    if (ordered.size() == 1) return {ordered.front().title + " is done.", ejectReady};
    return {"All done.", ejectReady};
  }
  if (unfinished.size() == 1) {
    const DeskGuest& guest = unfinished.front();
    // An unconfirmed name is asked about first, since the other two lines would treat the camera
    // as settled.
    if (guest.maybeName) return {"Is this " + *guest.maybeName + "?", planFirst};
    if (guest.isNew) return {"A new camera. Let's set it up.", planFirst};
    return {guest.title + " is waiting.", planFirst};
  }
  // At least two cards are unfinished here. Only the first two by rank are named; a third goes
  // unmentioned until one of them is done.
  const std::string& first = unfinished[0].title;
  const std::string& second = unfinished[1].title;
  // Two cards can share a title: "Blue cam first, then the other Blue cam."
  const std::string other = second == first ? "the other " + first : second;
  return {first + " first, then " + other + ".", planFirst};
}

std::optional<std::string> arrivalsLabel(std::size_t guests, bool phone) {
  const std::size_t count = guests + (phone ? 1 : 0);
  if (count == 0) return std::nullopt;
  if (count == 1) return "1 ARRIVAL";
  return std::to_string(count) + " ARRIVALS";
}

std::optional<std::string> drivesSentence(bool copiesSaved,
                                          const std::vector<MountedVolume>& drives) {
  if (copiesSaved) return std::nullopt;
  if (drives.empty()) return "No drives plugged in. You'll pick a copy on your first backup.";
  std::vector<std::string> described;
  for (const MountedVolume& drive : drives) {
    std::string text = drive.name;
    // A drive whose free space is unknown is listed by its bare name.
    if (drive.freeBytes) text += " (" + byteText(*drive.freeBytes) + " free)";
    described.push_back(std::move(text));
  }
  const std::string count =
      drives.size() == 1 ? "1 drive" : std::to_string(drives.size()) + " drives";
  return "I see " + count + ": " + joinedWithAnd(described) +
         ". You'll pick your copies on your first backup.";
}

std::string joinedWithAnd(const std::vector<std::string>& names) { return listPhrase(names); }

}  // namespace vessik::app
