#pragma once
// What the front desk says: its two lines by the first rule that applies, the greeting by the
// hour, the arrivals label and the sentence about drives before any copy is saved. Pure.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/deskwords/desk_guest.hpp"

namespace vessik::app {

struct DeskLines {
  std::string line;
  std::string sub;
  bool operator==(const DeskLines&) const = default;
};

/// "Good morning" (4–11), "Good afternoon" (12–17), "Good evening" (18–3).
std::string greetingForHour(int hour);
/// The greeting for the hour of date in the process's time zone.
std::string greetingAt(Date date);

/// The desk's lines for guests (in stored order) and the phone; greeting is the current one.
/// Never fails; the caller leaves the lines alone while the opening sequence runs.
DeskLines deskLines(const std::vector<DeskGuest>& guests, const std::optional<PhoneGuest>& phone,
                    const std::string& greeting);

/// "1 ARRIVAL", "3 ARRIVALS"; none without guests or a phone.
std::optional<std::string> arrivalsLabel(std::size_t guests, bool phone);

/// Before any saved copy: which drives are plugged in; none once a copy is saved.
std::optional<std::string> drivesSentence(bool copiesSaved,
                                          const std::vector<MountedVolume>& drives);

/// "A", "A and B", "A, B and C"; empty for none.
std::string joinedWithAnd(const std::vector<std::string>& names);

}  // namespace vessik::app
