/*
 * Turns the run's state into the short texts of the four step columns. Each function works them
 * out afresh and keeps nothing between calls. Where a function is a chain of early returns, the
 * order of the tests decides which fact wins when several hold. Those that take a RunView also
 * need what lies outside the state, such as the open questions, the example path, the paired
 * photos or a drive's free space.
 */
#include "Vessik/runwords/column_lines.hpp"

#include <algorithm>

#include "Vessik/runwords/desk_stage.hpp"
#include "Vessik/runwords/plan_lines.hpp"
#include "Vessik/runwords/plan_questions.hpp"
#include "Vessik/runwords/plan_recap.hpp"
#include "Vessik/runwords/progress_text.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

// With the stage at step 2, steps 0 and 1 are done, 2 is live and 3 is idle.
ColumnPhase columnPhase(const RunState& state, int step) {
  const int current = deskStep(state.stage);
  if (step < current) return ColumnPhase::done;
  if (step == current) return ColumnPhase::live;
  return ColumnPhase::idle;
}

// An ejected card is tested before the camera, so the goodbye wins over what was on the card.
// Further down, the count comes from the first source present: the inventory, else the summary,
// else the snapshot, which counts files and not media.
std::string checkInStatus(const RunState& state) {
  if (state.stage == Stage::done && state.ejected) return profileName(state) + " is out.";
  if (state.stage == Stage::idle) return "Waiting for a card.";
  if (!state.camera) return "Looking at the card.";
  const std::string a = "A " + state.camera->preset.make + ".";
  // With a report the count is left to the film line of cameraLines; with a plan problem the
  // status gives none.
  if (state.report || planProblem(state)) return a;
  if (state.inventory) return a + " " + countText(state, state.inventory->media);
  if (state.summary) return a + " " + countText(state, state.summary->media);
  if (state.snapshot)
    return a + " " +
           (state.snapshot->count == 1 ? std::string("1 file")
                                       : std::to_string(state.snapshot->count) + " files");
  return a + " Looking.";
}

std::string phoneCheckInStatus(const RunState& state) {
  if (state.stage == Stage::done && state.ejected) return "Unplugged.";
  if (state.phoneNeedsTrust) return "Waiting for Trust.";
  if (!state.report && !state.summary) return "Reading your iPhone.";
  // The return above leaves at least one of the two set, so the summary can be read when there is
  // no report.
  const int media = state.report ? state.report->media : state.summary->media;
  return media != 0 ? "Read." : "Nothing found yet.";
}

std::vector<std::pair<std::string, std::string>> cameraLines(const RunState& state) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (state.camera) {
    lines.emplace_back("camera", state.camera->displayName());
    // The main camera is not in this list, hence the + 1: two others read as "Clips from 3
    // cameras".
    if (!state.camera->others.empty())
      lines.emplace_back(
          "camera.on.rectangle",
          "Clips from " + std::to_string(state.camera->others.size() + 1) + " cameras");
  }
  if (state.report)
    lines.emplace_back(
        "film", countText(state, state.report->media) + " \u00b7 " + byteText(state.report->bytes));
  if (state.inventory && state.inventory->helpers > 0)
    lines.emplace_back("tray",
                       state.inventory->helpers == 1
                           ? std::string("1 preview stays on card")
                           : std::to_string(state.inventory->helpers) + " previews stay on card");
  return lines;
}

std::vector<std::pair<std::string, std::string>> phoneCameraLines(const RunView& view) {
  const RunState& state = view.state;
  std::vector<std::pair<std::string, std::string>> lines;
  lines.emplace_back("iphone", state.phoneName.value_or(""));
  // Without a report, or with nothing on the phone, the name stands alone. The lines below can
  // count on a report with at least one item.
  if (!state.report || state.report->media < 1) return lines;
  const PlanReport& report = *state.report;
  lines.emplace_back("photo.on.rectangle", std::to_string(report.media) + " on this iPhone");
  // The split shows only when both parts are above zero: 12 to copy and 30 already there read as
  // "12 new" and "30 safe". With one part at zero the total above says enough.
  if (report.alreadySafe > 0 && report.wouldCopy > 0)
    lines.emplace_back("checkmark.seal", std::to_string(report.wouldCopy) + " new \u00b7 " +
                                             std::to_string(report.alreadySafe) + " safe");
  if (state.phone && view.phonePairs > 0) lines.emplace_back("livephoto", "Live Photos paired");
  return lines;
}

// The stages before copying are answered inside the switch. Carry, recount and done leave it and
// get the number of copies chosen.
std::string planStatus(const RunView& view) {
  const RunState& state = view.state;
  const bool phone = state.phoneName.has_value();
  switch (state.stage) {
    case Stage::idle:
      return "Where the files go.";
    case Stage::checkIn:
      return phone ? "Reading your iPhone." : "Reading the card.";
    case Stage::blocked:
      return "Stopped before copying.";
    case Stage::plan: {
      // Tested before the report and the questions, so a plan with a problem reads the same as the
      // blocked stage.
      if (planProblem(state)) return "Stopped before copying.";
      if (!state.report) return phone ? "Reading your iPhone." : "Reading the card.";
      const std::size_t open = openQuestions(view).size();
      if (open == 1) return "One question first.";
      if (open == 0) return "Ready when you are.";
      return std::to_string(open) + " questions first.";
    }
    case Stage::carry:
    case Stage::recount:
    case Stage::done:
      break;
  }
  return state.copyCount == 1 ? "One copy." : "Two copies.";
}

std::string newCountLabel(const RunState& state) {
  if (!state.report) return "Reading";
  if (state.report->wouldCopy < 1) return "Nothing new";
  return countText(state, state.report->wouldCopy);
}

std::optional<std::pair<std::string, std::string>> planFootnote(const RunState& state) {
  if (!state.report) return std::nullopt;
  const PlanReport& report = *state.report;
  std::int64_t size = report.bytes;
  // With something to copy, the size is the largest need of a single copy, not the sum: needs of
  // 40 GB and 55 GB show 55 GB. The search starts from the first entry, since starting from
  // report.bytes would make the report's total a floor. With nothing to copy, or no needs listed,
  // that total stands.
  if (report.wouldCopy >= 1 && !report.neededBytes.empty()) {
    size = report.neededBytes.begin()->second;
    for (const auto& [copy, bytes] : report.neededBytes) size = std::max(size, bytes);
  }
  std::vector<std::string> parts;
  if (report.alreadySafe >= 1)
    parts.push_back(std::to_string(report.alreadySafe) + " already safe");
  if (report.helpersSkipped > 0) {
    const int n = report.helpersSkipped;
    if (state.phoneName)
      parts.push_back(n == 1 ? std::string("1 edit file stays on your iPhone")
                             : std::to_string(n) + " edit files stay on your iPhone");
    else
      parts.push_back(n == 1 ? std::string("1 helper file stays")
                             : std::to_string(n) + " helper files stay");
  }
  std::string notes;
  // The separator goes in front of each part but the first, so a single part stands bare and no
  // parts leave the notes empty.
  for (const std::string& part : parts) notes += (notes.empty() ? "" : " \u00b7 ") + part;
  return std::make_pair(byteText(size), notes);
}

// The tests go from what holds the copies up to what merely describes them: no destination, then
// the first copy whose drive is waiting, then the ordinary line.
std::pair<std::string, std::string> whereLine(const RunView& view) {
  const RunState& state = view.state;
  const std::vector<Destination> copies = destinations(state);
  if (copies.empty()) return {"Pick a drive", ""};
  const std::vector<int> waiting = waitingCopies(state);
  for (const Destination& copy : copies)
    if (std::find(waiting.begin(), waiting.end(), copy.copy) != waiting.end())
      return {listPhrase(allLabels(state)), copy.label + " isn't plugged in"};
  if (copies.size() == 1) {
    std::string detail = "1 copy";
    // Free space that can't be read is left out of the line, not shown as zero.
    if (auto free = view.volumeInspector().freeBytes(copies.front().url))
      detail += " \u00b7 " + byteText(*free) + " free";
    return {copies.front().label, detail};
  }
  return {listPhrase(allLabels(state)), std::to_string(copies.size()) + " copies, each checked"};
}

std::pair<std::string, std::string> layoutLabel(const RunView& view) {
  const RunState& state = view.state;
  const auto example = planExample(view);
  // Stays empty while there is no example; the label is chosen without it.
  const std::string path = example ? example->becomes : std::string();
  switch (state.layout) {
    case FolderLayout::month:
      return {"By month", path};
    case FolderLayout::day:
      return {"By day", path};
    case FolderLayout::custom:
      return {"By year and camera", path};
    case FolderLayout::dayTag:
      // A tag made only of spaces counts as no tag.
      return {trimWhitespace(state.shootTag).empty() ? "By day + tag (no tag yet)" : "By day + tag",
              path};
    case FolderLayout::asShot:
      return {"By month, as shot", path};
    case FolderLayout::place:
      return {"By place", path};
  }
  return {"By month", path};
}

// During the carry a pause wins over a wait for another writer, the wait over a catch-up, and the
// catch-up over the speed. In the recount the pause and the catch-up are passed over, but a wait
// still shows.
std::string carryStatus(const RunState& state) {
  switch (state.stage) {
    case Stage::idle:
      return "Copies land here.";
    case Stage::checkIn:
    case Stage::plan:
    case Stage::blocked:
      return "Waiting for the plan.";
    case Stage::carry:
    case Stage::recount:
      // The last speed and time left would stand still while nothing moves.
      if (state.stage == Stage::carry && state.paused) return "Paused.";
      // Waiting for another writer of a drive or run of the card: the bubble's line without its
      // promise.
      if (state.writerWait) return writerWaitStatus(*state.writerWait);
      if (state.stage == Stage::carry && state.catchingUp) return "Catching up a copy.";
      if (!state.progress) return "Carrying.";
      return speedText(*state.progress);
    case Stage::done:
      break;
  }
  if (!state.summary) return "Checked.";
  // Counts the verified copies, not the chosen ones: two chosen with one still waiting for its
  // drive read "Checked on 1 drive."
  if (state.summary->verifiedCopies.size() == 1) return "Checked on 1 drive.";
  return "Checked on " + std::to_string(state.summary->verifiedCopies.size()) + " drives.";
}

}  // namespace vessik::app
