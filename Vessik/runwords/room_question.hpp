#pragma once
// Whether a place has room for a copy, and the question asked when a copy has none. A copy on
// this computer's own disk keeps a floor of free space unless the user allowed less.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Vessik/runwords/plan_questions.hpp"

namespace vessik::app {

struct RoomCheck {
  bool fits = true;
  std::int64_t free = 0;  // meaningful unless freeUnknown
  bool freeUnknown = false;
  bool belowFloor =
      false;  // the bytes are there, but this computer's disk would go under its floor
  bool operator==(const RoomCheck&) const = default;
};

/// The need with its 5 % margin, truncated to whole bytes; never overflows.
std::int64_t neededWithMargin(std::int64_t need);
/// The free space this computer's disk keeps: 10 GB, or a tenth of a disk under 100 GB.
std::int64_t internalFloor(std::optional<std::int64_t> totalBytes);

/// The room test of one place for a need in bytes. Free space that cannot be read counts as room.
RoomCheck roomCheck(const RunView& view, const std::filesystem::path& place, std::int64_t need);
/// The space question for the first live copy short of room, or none.
std::optional<PlanApproval> roomQuestion(const RunView& view, const PlanReport& report);

}  // namespace vessik::app
