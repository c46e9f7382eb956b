/*
 * Tests whether a copy fits at a place and, when one does not, builds the question that offers
 * ways out. roomCheck compares the free space with the need plus a margin, then what would be left
 * with the floor kept on this computer's disk. roomQuestion runs that test over the copies in use,
 * stops at the first failure, ranks the other offered places by free space and words options,
 * reason and question from the result. Nothing is stored: the answer follows from the view, the
 * report and what the inspector reads during the call.
 */
#include "Vessik/runwords/room_question.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Vessik/runwords/plan_column.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/mount_roots.hpp"

namespace vessik::app {

namespace {

constexpr double margin = 1.05;
constexpr std::int64_t largeDiskFloor = 10'000'000'000;
// The two limits fit together: a tenth of this size is exactly largeDiskFloor, so the floor has no
// jump where internalFloor changes branch. Changing one alone would make one.
constexpr std::int64_t largeDisk = 100'000'000'000;

bool copyIsWaiting(const std::vector<int>& waiting, int copy) {
  return std::find(waiting.begin(), waiting.end(), copy) != waiting.end();
}

// On this computer's own disk: as the inspector says, and for a place it cannot tell, anywhere
// outside the removable drives' roots.
bool onThisComputer(const RunView& view, const std::filesystem::path& place) {
  if (view.volumeInspector().isInternal(place)) return true;
  for (const std::filesystem::path& root : view.removableRoots)
    if (isSameOrBelow(place, root)) return false;
  // Reached only outside the removable roots. A device ID here means the inspector can tell the
  // volume, so its "not internal" stands.
  return !view.volumeInspector().deviceID(place).has_value();
}

}  // namespace

std::int64_t neededWithMargin(std::int64_t need) {
  if (need <= 0) return 0;
  // Example: a need of 1001 bytes gives 1051.05, truncated to 1051.
  const double needed = std::trunc(static_cast<double>(need) * margin);
  // A need near the 64-bit limit cannot grow by the margin; it stays at the limit.
  if (needed >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  // The limit above stays under 2^63, about 9.223e18; casting a larger double would be undefined.
  return static_cast<std::int64_t>(needed);
}

std::int64_t internalFloor(std::optional<std::int64_t> totalBytes) {
  // An unknown size gets the full 10 GB floor, the stricter case. A 64 GB disk takes the other
  // branch and keeps 6.4 GB.
  if (!totalBytes || *totalBytes >= largeDisk) return largeDiskFloor;
  return *totalBytes / 10;
}

RoomCheck roomCheck(const RunView& view, const std::filesystem::path& place, std::int64_t need) {
  const VolumeInspector& inspector = view.volumeInspector();
  const std::optional<std::int64_t> free = inspector.freeBytes(place);
  if (!free) return RoomCheck{true, 0, true, false};
  const std::int64_t needed = neededWithMargin(need);
  // Missing bytes are reported before the floor is looked at, so belowFloor stays false and
  // roomQuestion does not offer to copy here anyway. allowLowSpaceOnThisMac does not lift this
  // test.
  if (*free < needed) return RoomCheck{false, *free, false, false};
  if (!onThisComputer(view, place) || view.state.allowLowSpaceOnThisMac)
    return RoomCheck{true, *free, false, false};
  // Not negative, as free covers needed by now. Example: a 500 GB disk with 60 GB free and a need
  // of 50 GB: 52.5 GB with the margin leaves 7.5 GB, under the 10 GB floor.
  const std::int64_t left = *free - needed;
  if (left < internalFloor(inspector.totalBytes(place)))
    return RoomCheck{false, *free, false, true};
  return RoomCheck{true, *free, false, false};
}

std::optional<PlanApproval> roomQuestion(const RunView& view, const PlanReport& report) {
  const RunState& state = view.state;
  const VolumeInspector& inspector = view.volumeInspector();
  const std::vector<int> waiting = waitingCopies(state);
  std::optional<Destination> problem;
  std::int64_t need = 0;
  RoomCheck check;
  for (const Destination& copy : destinations(state)) {
    if (copyIsWaiting(waiting, copy.copy)) continue;
    // A saved copy whose drive is away has no room to count: another drive at its folder is not it.
    if (!onItsVolume(copy.url, copy.volume, view.mountedVolumes())) continue;
    auto it = report.neededBytes.find(copy.copy);
    if (it == report.neededBytes.end()) continue;
    const RoomCheck room = roomCheck(view, copy.url, it->second);
    if (room.fits || room.freeUnknown) continue;
    problem = copy;
    need = it->second;
    check = room;
    break;
  }
  if (!problem) return std::nullopt;

  // The same targets that destinations numbers, waiting copies and the failing one included, so a
  // folder already in use is not offered as the way out.
  std::vector<CopyTarget> inUse;
  for (std::size_t i = 0; i < state.targets.size() && static_cast<int>(i) < state.copyCount; ++i)
    inUse.push_back(state.targets[i]);
  const std::int64_t needed = neededWithMargin(need);
  struct Roomy {
    CopyTarget place;
    std::int64_t free;
  };
  std::vector<Roomy> roomy;
  for (const CopyTarget& place : view.copyChoices) {
    if (std::any_of(inUse.begin(), inUse.end(),
                    [&](const CopyTarget& each) { return sameFolder(each, place); }))
      continue;
    const std::optional<std::int64_t> free = inspector.freeBytes(place.url);
    // Stricter than roomCheck, which lets unreadable free space pass: a place recommended as
    // having room must have a figure to show for it.
    if (!free || *free < needed) continue;
    // The floor test of roomCheck again, so that taking the recommended place does not raise the
    // same question there.
    if (onThisComputer(view, place.url) && !state.allowLowSpaceOnThisMac &&
        *free - needed < internalFloor(inspector.totalBytes(place.url)))
      continue;
    roomy.push_back({place, *free});
  }
  // Most free space first; among equals the stable sort keeps the order of copyChoices, so front()
  // is the recommendation.
  std::stable_sort(roomy.begin(), roomy.end(),
                   [](const Roomy& a, const Roomy& b) { return a.free > b.free; });

  const std::int64_t left = std::max<std::int64_t>(0, check.free - needed);
  const std::string copyNumber = std::to_string(problem->copy);
  PlanApproval question;
  question.kind = PlanApproval::Kind::space;
  if (!roomy.empty()) {
    const Roomy& best = roomy.front();
    question.options.push_back(
        {"Use " + best.place.label + " instead (" + byteText(best.free) + " free)",
         PlanApproval::UseInstead{problem->copy, best.place}});
  }
  if (check.belowFloor)
    question.options.push_back({"Copy here anyway, leaving " + byteText(left) + " free",
                                PlanApproval::Simple::copyHereAnyway});
  if (problem->copy == 2)
    question.options.push_back({"Leave the second copy out", PlanApproval::Simple::dropSecondCopy});
  question.options.push_back({"Choose a folder\u2026", PlanApproval::ChooseFolder{problem->copy}});

  if (!roomy.empty())
    question.why = "I recommend " + roomy.front().place.label + ": it has room for all of it.";
  else if (check.belowFloor)
    question.why = "No drive here has room. You can still copy here; just free up space soon.";
  else
    question.why =
        "No other place here has room. Plug in a bigger drive, or pick a folder that has space.";

  if (check.belowFloor) {
    const std::optional<std::int64_t> total = inspector.totalBytes(problem->url);
    // Gives the same figure as internalFloor, so the text names the floor that was tested: 6.4 GB
    // for a 64 GB disk, 10 GB for 500 GB or an unknown size.
    const std::int64_t floor = total ? std::min(*total / 10, largeDiskFloor) : largeDiskFloor;
    question.question = "Copying " + byteText(need) + " here would leave this computer with " +
                        byteText(left) + " free. Under " + byteText(floor) +
                        ", the system can slow down and updates can fail. Where should Copy " +
                        copyNumber + " go?";
  } else {
    // The need is shown without its margin. A drive with 100 GB free can therefore be asked about
    // for a need of 98 GB, because the test wanted 102.9 GB.
    question.question = problem->label + " has " + byteText(check.free) + " free, and " +
                        (state.phoneName ? "this import" : "this card") + " needs " +
                        byteText(need) + ". Where should Copy " + copyNumber + " go?";
  }
  return question;
}

}  // namespace vessik::app
