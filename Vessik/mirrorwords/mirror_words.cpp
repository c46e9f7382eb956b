/*
 * Turns a MirrorState into the text shown for it and keeps nothing between calls; free space and
 * the current time come in as arguments. The stage picks the wording in deskLine, and the
 * direction decides which drives count in readyLine and hasRoom. deskLine relies on others here,
 * with mirrorProgress behind its percentage and resultLine for a finished mirror. Several
 * functions answer none or empty text when the plan or summary is absent, so a caller has to
 * expect that.
 */
#include "Vessik/mirrorwords/mirror_words.hpp"

#include <cmath>
#include <limits>

#include "Vessik/runwords/text_helpers.hpp"
#include "engine/mirror/drive_walk.hpp"

namespace vessik::app {

namespace {

const char* const dot = " \u00B7 ";

// Text without a slash comes back whole, and text that ends in a slash gives an empty name.
std::string lastComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string percent(const MirrorState& state) {
  const double value = mirrorProgress(state) * 100;
  // A fraction that is not finite (no total known) reads as 0 rather than as a wild number.
  if (!std::isfinite(value) || std::abs(value) > 1e15) return "0%";
  // Rounds to the nearest whole number, so 996 of 1,000 bytes already reads "100%". The bound
  // above keeps the value well within what llround can return.
  return std::to_string(std::llround(value)) + "%";
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string fileCount(std::int64_t count) { return countNoun(count, "file"); }

// With one drive chosen this is just its name, and with none it is empty.
std::string driveNames(const MirrorState& state) {
  std::vector<std::string> names;
  if (state.first) names.push_back(state.first->label);
  if (state.second) names.push_back(state.second->label);
  return joined(names, " and ");
}

// Two choices with the same id are the same place, which cannot be compared with itself.
bool canCompare(const MirrorState& state) {
  return state.first && state.second && state.first->id() != state.second->id();
}

// While copying, the copy's own count is used; in other stages, or before that count is set, the
// reading count is. The answer is a fraction, 3 of 4 bytes giving 0.75, and 0 when the total is
// not yet known. It is not capped at 1.
double mirrorProgress(const MirrorState& state) {
  if (state.stage == MirrorStage::copying && state.copying) {
    if (state.copying->total < 1) return 0;
    return static_cast<double>(state.copying->done) / static_cast<double>(state.copying->total);
  }
  if (state.reading && state.reading->bytesToRead > 0)
    return static_cast<double>(state.reading->bytesRead) /
           static_cast<double>(state.reading->bytesToRead);
  return 0;
}

std::string deskLine(const MirrorState& state) {
  const std::string names = driveNames(state);
  switch (state.stage) {
    case MirrorStage::pick:
      return "Mirror two drives\u2026";
    case MirrorStage::comparing:
      return "Comparing " + names + dot + percent(state);
    case MirrorStage::compared:
      if (state.plan && state.plan->isInStep()) return names + " hold the same files";
      return "Ready to mirror " + names + dot + "open";
    case MirrorStage::copying:
      // The order matters when both waits are set: the other job is named and the writer is not.
      if (state.waitingFor) return "Mirror paused while " + *state.waitingFor + " is carried";
      if (state.writerWait)
        return "Mirror waiting for " + state.writerWait->holder + " to finish writing to " +
               state.writerWait->drive;
      return "Mirroring " + names + dot + percent(state);
    case MirrorStage::done:
      return resultLine(state);
  }
  return {};
}

std::string readingLine(const MirrorState& state, Date now) {
  if (!state.reading || state.reading->bytesToRead < 1)
    return "Listing every file on both drives. Big drives take a minute.";
  const MirrorProgress& p = *state.reading;
  std::string line = byteText(p.bytesRead) + " of " + byteText(p.bytesToRead) + " read";
  const double elapsed = now.secondsSince1970 - state.started.secondsSince1970;
  // Both conditions keep the rate above zero for the division below. With 200 of 1,000 bytes read
  // after 10 seconds, the rate is 20 a second and the 800 left give 40 seconds. Up to 5 seconds
  // in, only the count is shown.
  if (p.bytesRead > 0 && elapsed > 5) {
    const double rate = static_cast<double>(p.bytesRead) / elapsed;
    const double left = static_cast<double>(p.bytesToRead - p.bytesRead) / rate;
    // Reading past the expected total, or a rate too small to say, gives no estimate to trust.
    if (std::isfinite(left) && left >= 0 &&
        left < static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
      line += std::string(dot) + "about " + durationText(static_cast<std::int64_t>(left)) + " left";
  }
  return line;
}

// Returns a whole plan by value, lists included. readyLine works out its counts from the direction
// by itself, so a change to what a direction means has to be made in both.
std::optional<MirrorPlan> activePlan(const MirrorState& state) {
  if (!state.plan) return std::nullopt;
  switch (state.direction) {
    case MirrorDirection::both:
      return state.plan;
    case MirrorDirection::toFirst:
      return state.plan->oneWay(true);
    case MirrorDirection::toSecond:
      return state.plan->oneWay(false);
  }
  return state.plan;
}

std::optional<std::string> readyLine(const MirrorState& state) {
  if (!state.plan) return std::nullopt;
  // The active plan's counts, read without copying its lists (the sheet asks on every change).
  const MirrorPlan& plan = *state.plan;
  // A drive that does not receive counts as 0. With 12 files missing on B and 3 on A, both gives
  // "Copy 12 to B and 3 to A" and toFirst gives "Copy 3 to A".
  const std::size_t toB = state.direction == MirrorDirection::toFirst ? 0 : plan.missingOnB.size();
  const std::size_t toA = state.direction == MirrorDirection::toSecond ? 0 : plan.missingOnA.size();
  if (toA == 0 && toB == 0) return std::nullopt;
  std::vector<std::string> parts;
  if (toB > 0) parts.push_back(groupedNumber(static_cast<long long>(toB)) + " to " + plan.b.label);
  if (toA > 0) parts.push_back(groupedNumber(static_cast<long long>(toA)) + " to " + plan.a.label);
  return "Copy " + joined(parts, " and ");
}

// There is a choice only when each drive lacks something; otherwise files can go just one way and
// the list is empty.
std::vector<MirrorDirection> directionChoices(const MirrorState& state) {
  if (state.plan && !state.plan->missingOnA.empty() && !state.plan->missingOnB.empty())
    return {MirrorDirection::both, MirrorDirection::toFirst, MirrorDirection::toSecond};
  return {};
}

// Before there is a plan the drives are called "the first" and "the second", so a label can be
// asked for at any stage.
std::string directionLabel(const MirrorState& state, MirrorDirection direction) {
  switch (direction) {
    case MirrorDirection::both:
      return "Both ways";
    case MirrorDirection::toFirst:
      return "Only to " + (state.plan ? state.plan->a.label : std::string("the first"));
    case MirrorDirection::toSecond:
      return "Only to " + (state.plan ? state.plan->b.label : std::string("the second"));
  }
  return {};
}

// A result without a line means there is nothing to say: no plan, nothing to copy to that drive,
// or free space that cannot be told. hasRoom takes that as no objection.
RoomLine roomLine(const MirrorState& state, int drive, const FreeBytes& free) {
  if (!state.plan) return {};
  const MirrorPlan& plan = *state.plan;
  const std::int64_t need = drive == 1 ? plan.bytesMissingOnA() : plan.bytesMissingOnB();
  const Destination& destination = drive == 1 ? plan.a : plan.b;
  if (need <= 0 || !free) return {};
  const auto available = free(destination.url);
  if (!available) return {};
  // need × 1.05 with the fraction dropped, in whole numbers so no rounding moves the edge.
  const std::int64_t margin = need + need / 20;
  // A need of 1,000 bytes gives a margin of 1,050, so 1,049 free is too little and 1,050 is
  // enough. Under 20 bytes the division gives 0 and the margin is the need itself. Both messages
  // state the need without the margin.
  if (*available < margin)
    return {false, destination.label + " needs " + byteText(need) + " and has " +
                       byteText(*available) +
                       " free. Free up space there, or mirror to a bigger drive."};
  return {true, "Room on " + destination.label + ": needs " + byteText(need) + ", has " +
                    byteText(*available)};
}

// Asks only about the drives that receive in the chosen direction. Unknown free space counts as
// room, so false always means a known shortage on one of them.
bool hasRoom(const MirrorState& state, const FreeBytes& free) {
  if (state.direction != MirrorDirection::toSecond) {
    const RoomLine room = roomLine(state, 1, free);
    if (room.line && !room.fits) return false;
  }
  if (state.direction != MirrorDirection::toFirst) {
    const RoomLine room = roomLine(state, 2, free);
    if (room.line) return room.fits;
  }
  return true;
}

// Drops the entries whose last name is in leftAloneFolders, wherever in the drive they lie, and
// keeps the order of the rest. driveFacts uses it too, so a change here also changes what the
// assistant is told.
std::vector<MirrorSkip> leftAloneSkips(const std::vector<MirrorSkip>& skips) {
  std::vector<MirrorSkip> kept;
  for (const MirrorSkip& skip : skips) {
    if (!leftAloneFolders().count(lastComponent(skip.path))) kept.push_back(skip);
  }
  return kept;
}

std::optional<std::string> leftAloneLine(const MirrorState& state) {
  if (!state.plan) return std::nullopt;
  std::vector<std::string> parts;
  // Adds a part only for a drive that has something to name, so the line may speak of one drive or
  // of both.
  auto side = [&](const std::string& label, const std::vector<MirrorSkip>& skips) {
    const auto kept = leftAloneSkips(skips);
    if (kept.empty()) return;
    std::vector<std::string> named;
    for (std::size_t i = 0; i < kept.size() && i < 3; ++i)
      named.push_back(lastComponent(kept[i].path) + " (" + byteText(kept[i].bytes) + ")");
    std::string part = "on " + label + ", " + joined(named, ", ");
    // The first three are named and the rest counted: five items end in "and 2 more", while
    // exactly three get no ending.
    if (kept.size() >= 4) part += " and " + std::to_string(kept.size() - 3) + " more";
    parts.push_back(part);
  };
  side(state.plan->a.label, state.plan->skippedOnA);
  side(state.plan->b.label, state.plan->skippedOnB);
  if (parts.empty()) return std::nullopt;
  return "Left alone " + joined(parts, "; ") +
         ". App libraries like Photos are databases inside; copied piece by piece they'd break. "
         "Copy one whole in the file manager if you want it on both drives.";
}

std::string resultLine(const MirrorState& state) {
  if (!state.summary || !state.plan) return "";
  const MirrorSummary& s = *state.summary;
  const std::string& a = state.plan->a.label;
  const std::string& b = state.plan->b.label;
  // Widened before the addition so that the sum is made in 64 bits.
  const std::int64_t total = static_cast<std::int64_t>(s.copiedToA) + s.copiedToB;
  // Has to come before the switch, whose sentences all say that the files were copied and checked.
  if (!s.isClean())
    return fileCount(static_cast<std::int64_t>(s.failed.size())) +
           " didn't read back the same. Nothing was lost; compare again to retry them.";
  switch (state.direction) {
    case MirrorDirection::toFirst:
      return fileCount(total) + " copied to " + a + " and checked. " + b + " is as it was.";
    case MirrorDirection::toSecond:
      return fileCount(total) + " copied to " + b + " and checked. " + a + " is as it was.";
    case MirrorDirection::both:
      break;
  }
  return a + " and " + b + " now hold the same files: " + fileCount(total) + " copied and checked.";
}

std::string comparedTrace(const MirrorPlan& plan) {
  return "Compared: " + fileCount(static_cast<std::int64_t>(plan.missingOnA.size())) +
         " missing on " + plan.a.label + ", " +
         fileCount(static_cast<std::int64_t>(plan.missingOnB.size())) + " on " + plan.b.label + ".";
}

// Empty when nothing goes in the chosen direction, for instance toFirst when only drive 2 lacks
// files, even though the drives are not in step.
std::string comparedBody(const MirrorState& state) {
  if (state.plan && state.plan->isInStep()) return "They already hold the same files.";
  if (auto ready = readyLine(state)) return "Ready: " + *ready + ".";
  return "";
}

// These names are also input: stageNamed reads them back and fixtures use them, so changing one
// breaks the fixtures that hold it.
std::string stageName(MirrorStage stage) {
  switch (stage) {
    case MirrorStage::pick:
      return "pick";
    case MirrorStage::comparing:
      return "comparing";
    case MirrorStage::compared:
      return "compared";
    case MirrorStage::copying:
      return "copying";
    case MirrorStage::done:
      return "done";
  }
  return "pick";
}

std::optional<MirrorStage> stageNamed(const std::string& name) {
  // Compares with stageName's own answers, so the spelling is kept in one place. A new stage has
  // to be added to this list as well, or its name will not parse.
  for (MirrorStage stage : {MirrorStage::pick, MirrorStage::comparing, MirrorStage::compared,
                            MirrorStage::copying, MirrorStage::done}) {
    if (stageName(stage) == name) return stage;
  }
  return std::nullopt;
}

std::string directionName(MirrorDirection direction) {
  switch (direction) {
    case MirrorDirection::both:
      return "both";
    case MirrorDirection::toFirst:
      return "toFirst";
    case MirrorDirection::toSecond:
      return "toSecond";
  }
  return "both";
}

// Works as stageNamed does, with its own list to extend. The match is exact: "toFirst" parses and
// "tofirst" gives none.
std::optional<MirrorDirection> directionNamed(const std::string& name) {
  for (MirrorDirection direction :
       {MirrorDirection::both, MirrorDirection::toFirst, MirrorDirection::toSecond}) {
    if (directionName(direction) == name) return direction;
  }
  return std::nullopt;
}

}  // namespace vessik::app
