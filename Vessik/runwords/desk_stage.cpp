/*
 * Turns a run's stage and a few facts into column widths, fold states, bubble visibility and short
 * status lines, keeping nothing between calls. deskStep places the stage in one of four columns
 * and deskPhase compares a column with that step; folding and widths both build on the result, so
 * a change to the step mapping moves them all. The peek belongs to the caller, who passes it in
 * and takes the new value from toggledPeek.
 */
#include "Vessik/runwords/desk_stage.hpp"

#include <algorithm>
#include <cmath>

#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

std::string countWithNoun(const MediaNouns& nouns, long long count) {
  if (count == 1) return "1 " + nouns.first;
  return std::to_string(count) + " " + nouns.second;
}

// Blocked stands at the plan and recount at the carry, so neither moves the desk on.
int deskStep(Stage stage) {
  switch (stage) {
    case Stage::idle:
    case Stage::checkIn:
      return 0;
    case Stage::plan:
    case Stage::blocked:
      return 1;
    case Stage::carry:
    case Stage::recount:
      return 2;
    case Stage::done:
      return 3;
  }
  return 0;
}

ColumnPhase deskPhase(Stage stage, int index) {
  const int step = deskStep(stage);
  if (index < step) return ColumnPhase::done;
  if (index == step) return ColumnPhase::live;
  return ColumnPhase::idle;
}

// Column 0 is ruled out by its index and stays open after check in. An absent peek differs from
// each index, so a done column then folds.
bool isFolded(Stage stage, int index, std::optional<int> peek) {
  return index >= 1 && deskPhase(stage, index) == ColumnPhase::done && peek != index;
}

// Same test as isFolded but without the peek, so a column opened again keeps its control, now
// reading open.
std::optional<DeskFold> deskFold(Stage stage, int index, std::optional<int> peek) {
  if (index < 1 || deskPhase(stage, index) != ColumnPhase::done) return std::nullopt;
  return DeskFold{peek == index};
}

// One value holds the peek, so opening another column closes the one opened before.
std::optional<int> toggledPeek(std::optional<int> peek, int index) {
  if (peek == index) return std::nullopt;
  return index;
}

// Example: 1042 wide at carry with no peek leaves 1000 after the gaps, 200 for the first column
// and 800 for the rest. The weights 1.0, 3.9 and 1.45 sum to 6.35, giving about 126, 491 and 183.
// Column 1 is folded and under 150, so it rises to 150 and column 2 drops to about 467.
std::array<double, 4> columnWidths(double width, Stage stage, std::optional<int> peek) {
  std::array<double, 4> widths{0, 0, 0, 0};
  // NaN or infinity would spread through the sums below.
  if (!std::isfinite(width)) return widths;
  const double available = width - 42;
  // The first column takes a quarter of the room until it reaches 200, at 800 available.
  const double first = available > 0 ? std::min(200.0, available / 4) : 0;
  const double rest = std::max(available, 0.0) - first;
  std::array<double, 4> weights{0, 0, 0, 0};
  double sum = 0;
  for (int index = 1; index <= 3; ++index) {
    double weight = 0;
    // The peek is tested before the phase, so its weight also replaces that of a live or idle
    // column.
    if (peek == index) {
      weight = 2.6;
    } else {
      switch (deskPhase(stage, index)) {
        case ColumnPhase::idle:
          weight = 1.45;
          break;
        case ColumnPhase::live:
          weight = 3.9;
          break;
        case ColumnPhase::done:
          weight = 1.0;
          break;
      }
    }
    weights[index] = weight;
    sum += weight;
  }
  widths[0] = first;
  for (int index = 1; index <= 3; ++index) widths[index] = rest * weights[index] / sum;
  // A folded strip keeps room for its summary; the step's own column pays for it.
  const int step = deskStep(stage);
  const double minimum = std::min(150.0, rest / 4);
  for (int index = 0; index <= 3; ++index) {
    if (!isFolded(stage, index, peek) || widths[index] >= 150) continue;
    const double difference = minimum - widths[index];
    widths[index] = minimum;
    // The step's column is live, so it isn't folded itself; charging it the whole difference keeps
    // the total width unchanged.
    widths[step] -= difference;
  }
  return widths;
}

bool endedClear(Stage stage, const std::optional<RunVerdict>& verdict) {
  return stage == Stage::done && verdict &&
         std::holds_alternative<RunVerdict::ClearCard>(verdict->value);
}

bool carryingLive(Stage stage, bool paused, std::optional<int> catchingUp) {
  return stage == Stage::carry && !paused && !catchingUp;
}

namespace {

bool talking(const BubbleFacts& facts) {
  return facts.asked || (facts.rulesTip && facts.escalationLine);
}

bool quietStage(Stage stage) {
  return stage == Stage::idle || stage == Stage::checkIn || stage == Stage::plan ||
         stage == Stage::blocked;
}

}  // namespace

// Quiet stages win even over a question the user asked. At done only talk shows the bubble; the
// stage's tip counts during carry and recount.
bool bubbleShows(Stage stage, const BubbleFacts& facts) {
  if (quietStage(stage)) return false;
  if (talking(facts)) return true;
  if (stage == Stage::done) return false;
  return (stage == Stage::carry || stage == Stage::recount) && !facts.tipsHidden && facts.tip;
}

// The tests leave carry and recount, with tips hidden and nothing to talk about. At done the
// result is false either way: without talk by the second test, with talk because the bubble shows.
bool askButtonShows(Stage stage, const BubbleFacts& facts) {
  if (stage == Stage::checkIn || stage == Stage::plan || stage == Stage::blocked) return false;
  if (stage == Stage::done && !talking(facts)) return false;
  if (bubbleShows(stage, facts)) return false;
  return stage != Stage::idle && facts.tipsHidden;
}

bool showsNotesLine(const std::optional<std::string>& statusLine,
                    const std::optional<std::string>& workingJob,
                    const std::optional<std::string>& runJob) {
  return statusLine && workingJob != runJob;
}

// The order decides when several hold: a phone that needs trust shows that even if it is locked
// too, and both hide a clear ending.
PhoneScreen phoneScreen(bool needsTrust, bool locked, bool endedClear) {
  if (needsTrust) return PhoneScreen::trust;
  if (locked) return PhoneScreen::locked;
  if (endedClear) return PhoneScreen::done;
  return PhoneScreen::grid;
}

std::string phoneScreenName(PhoneScreen screen) {
  switch (screen) {
    case PhoneScreen::trust:
      return "trust";
    case PhoneScreen::locked:
      return "locked";
    case PhoneScreen::done:
      return "done";
    case PhoneScreen::grid:
      return "grid";
  }
  return "grid";
}

// Size and count are chosen separately: a report of 40 clips without bytes, beside a summary with
// bytes, gives the summary's size and the report's count. The inventory adds a count but no size.
std::string cardDetails(const std::optional<SizeAndCount>& report,
                        const std::optional<SizeAndCount>& summary,
                        const std::optional<long long>& inventoryMedia, const MediaNouns& nouns) {
  std::vector<std::string> parts;
  if (report && report->bytes) {
    parts.push_back(byteText(*report->bytes));
  } else if (summary && summary->bytes) {
    parts.push_back(byteText(*summary->bytes));
  }
  if (report) {
    parts.push_back(countWithNoun(nouns, report->media));
  } else if (summary) {
    parts.push_back(countWithNoun(nouns, summary->media));
  } else if (inventoryMedia) {
    parts.push_back(countWithNoun(nouns, *inventoryMedia));
  }
  parts.emplace_back("read-only");
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty()) line += " · ";
    line += part;
  }
  return line;
}

std::string shelfDetail(Stage stage, bool hasResult, bool isNext,
                        const std::optional<int>& newCount,
                        const std::optional<std::string>& volumeName, const std::string& make) {
  if (hasResult) return "Done";
  if ((stage == Stage::carry || stage == Stage::recount) && isNext) return "Next";
  if (newCount) return *newCount == 0 ? "Nothing new" : std::to_string(*newCount) + " new";
  return volumeName ? *volumeName : make;
}

// A copy missing from checked counts as 0, and without summary or report the total is 0 too.
// Verified is tested before waiting, so a copy in both lists reads as checked.
CopyLine copyLine(int copy, const std::map<int, int>& checked, const RunSummary* summary,
                  std::optional<int> reportMedia) {
  const auto it = checked.find(copy);
  const int count = it == checked.end() ? 0 : it->second;
  const int total = summary ? summary->media : reportMedia.value_or(0);
  const std::string counted = std::to_string(count) + " / " + std::to_string(total) + " checked";
  if (!summary) return {"arrow.right.circle", CopyLine::Tone::dim, counted};
  auto holds = [copy](const std::vector<int>& copies) {
    return std::find(copies.begin(), copies.end(), copy) != copies.end();
  };
  if (holds(summary->verifiedCopies)) return {"checkmark.circle.fill", CopyLine::Tone::ok, counted};
  if (holds(summary->waitingCopies))
    return {"clock", CopyLine::Tone::warn, "Waiting for the drive"};
  return {"xmark.circle.fill", CopyLine::Tone::bad, "Not finished"};
}

std::string copyLineToneName(CopyLine::Tone tone) {
  switch (tone) {
    case CopyLine::Tone::dim:
      return "dim";
    case CopyLine::Tone::ok:
      return "ok";
    case CopyLine::Tone::warn:
      return "warn";
    case CopyLine::Tone::bad:
      return "bad";
  }
  return "dim";
}

// Counts of 40 and 12 give 12. A copy without an entry is not seen here and doesn't pull the
// result to 0.
int fewestChecked(const std::map<int, int>& checked) {
  if (checked.empty()) return 0;
  int fewest = checked.begin()->second;
  for (const auto& [copy, count] : checked) fewest = std::min(fewest, count);
  return fewest;
}

std::string copyHolding(int count, const std::map<int, int>& checked,
                        const std::vector<Destination>& destinations) {
  for (const Destination& destination : destinations) {
    const auto it = checked.find(destination.copy);
    if (it != checked.end() && it->second >= count) return destination.label;
  }
  return "your copy";
}

// With copies 1 and 2 at 40 and 12, the message speaks of 12 files and names the first destination
// holding at least that many, which is copy 1 if it is listed first.
std::string stopMessage(const std::map<int, int>& checked,
                        const std::vector<Destination>& destinations, const MediaNouns& nouns) {
  const int fewest = fewestChecked(checked);
  std::string first;
  if (fewest > 0) {
    first = "The " + countWithNoun(nouns, fewest) + " checked so far stay on " +
            copyHolding(fewest, checked, destinations) + ".";
  } else {
    first = "Nothing has been checked yet.";
  }
  return first +
         " Carry again later and they count as already safe. The card isn't safe to "
         "format yet.";
}

}  // namespace vessik::app
