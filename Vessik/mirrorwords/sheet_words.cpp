/*
 * Turns the state of a mirror run into the titles, figures and switches of its sheet. The
 * functions keep nothing between calls; what a press changes, such as the opened folder list, is
 * passed in and handed back. hasReceivedCopies decides whether a side shows what it lacks or what
 * it was given, and columnTitle, sideFigures and arrowCount all ask it, so they follow one rule.
 */
#include "Vessik/mirrorwords/sheet_words.hpp"

#include <algorithm>

#include "Vessik/mirrorwords/mirror_words.hpp"
#include "Vessik/runwords/progress_text.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

SheetButtons sheetButtons(const MirrorState& state, bool canCompare,
                          const std::optional<std::string>& readyLine, bool hasRoom) {
  switch (state.stage) {
    case MirrorStage::pick:
      return {{"Close", SheetAction::close},
              SheetButton{"Compare", SheetAction::compare, canCompare}};
    case MirrorStage::comparing:
    case MirrorStage::copying:
      // While stopping, the button keeps its stop action but is disabled, so a second press asks
      // for nothing. The other button closes the sheet and requests no stop.
      return {state.stopping ? SheetButton{"Stopping\u2026", SheetAction::stop, false}
                             : SheetButton{"Stop", SheetAction::stop},
              SheetButton{"Keep working", SheetAction::close}};
    case MirrorStage::compared:
      // The ready line doubles as the button's title, so it must be present before it is
      // dereferenced. With files to copy but no room, Close stands alone.
      if (readyLine && hasRoom)
        return {{"Close", SheetAction::close}, SheetButton{*readyLine, SheetAction::copy}};
      return {{"Close", SheetAction::close}, std::nullopt};
    case MirrorStage::done:
      return {{"Compare again", SheetAction::compare}, SheetButton{"Done", SheetAction::close}};
  }
  return {{"Close", SheetAction::close}, std::nullopt};
}

std::optional<std::string> freeLine(std::optional<std::int64_t> free,
                                    std::optional<std::int64_t> total) {
  if (!free) return std::nullopt;
  if (!total) return byteText(*free) + " free";
  return byteText(*free) + " free of " + byteText(*total);
}

std::optional<double> gaugeFraction(std::optional<std::int64_t> free,
                                    std::optional<std::int64_t> total) {
  // A total of 0 would divide by zero, so it counts as unknown. With 500 free of 2000 the result
  // is 1500 / 2000 = 0.75; nothing clamps it, so free above total comes out negative.
  if (!free || !total || *total <= 0) return std::nullopt;
  return static_cast<double>(*total - *free) / static_cast<double>(*total);
}

// The bound is strict: exactly 0.9 does not warn.
bool gaugeWarns(double fraction) { return fraction > 0.9; }

bool hasReceivedCopies(const MirrorState& state, int side) {
  if (state.stage != MirrorStage::done) return false;
  switch (state.direction) {
    case MirrorDirection::both:
      return true;
    case MirrorDirection::toFirst:
      return side == 1;
    case MirrorDirection::toSecond:
      return side == 2;
  }
  return false;
}

std::string columnTitle(const MirrorState& state, int side) {
  return hasReceivedCopies(state, side) ? "COPIED HERE" : "MISSING HERE";
}

std::string countAndBytes(std::int64_t files, std::int64_t bytes) {
  return fileCount(files) + " \u00B7 " + byteText(bytes);
}

SideFigures sideFigures(const MirrorState& state, int side) {
  if (!state.plan) return {};
  const MirrorPlan& plan = *state.plan;
  const bool a = side == 1;
  const auto& missing = a ? plan.missingOnA : plan.missingOnB;
  SideFigures figures{a ? plan.filesOnA : plan.filesOnB, a ? plan.bytesOnA : plan.bytesOnB,
                      static_cast<std::int64_t>(missing.size()),
                      a ? plan.bytesMissingOnA() : plan.bytesMissingOnB()};
  // Until the mirror is done and has a summary, and for a side that was sent nothing, the
  // comparison's figures stand.
  if (!state.summary || !hasReceivedCopies(state, side)) return figures;
  // The summary counts the files placed; their bytes are those of the side's missing files that
  // did not fail (a failure names the path on the drive it came from and the receiving side).
  std::int64_t placedBytes = 0;
  // Take 10 files on the drive and missing ones of 100, 200 and 300 bytes, the second failed:
  // placedBytes is 400, and with 2 copied the card shows 12 files and 2 placed.
  for (const MirrorFile& file : missing) {
    const bool failed = std::any_of(
        state.summary->failed.begin(), state.summary->failed.end(),
        [&](const FailedFile& f) { return f.copy == side && f.sourcePath == file.path; });
    if (!failed) placedBytes += file.size;
  }
  const std::int64_t placed = a ? state.summary->copiedToA : state.summary->copiedToB;
  return {figures.files + placed, figures.bytes + placedBytes, placed, placedBytes};
}

std::int64_t arrowCount(const MirrorState& state, int side) {
  // After the mirror the count comes from the summary, so a side outside the chosen direction
  // shows 0 even if it still lacks files.
  if (state.stage == MirrorStage::done && state.summary)
    return hasReceivedCopies(state, side)
               ? (side == 1 ? state.summary->copiedToA : state.summary->copiedToB)
               : 0;
  if (!state.plan) return 0;
  return static_cast<std::int64_t>(side == 1 ? state.plan->missingOnA.size()
                                             : state.plan->missingOnB.size());
}

FolderRows folderRows(std::size_t folders, std::optional<int> allFolders, int side) {
  // Five folders show in full; with 6 and the list closed, 5 show above "Show all 6 folders".
  if (folders < 6) return {folders, std::nullopt};
  // An empty allFolders equals no side, so the list starts closed.
  if (allFolders == side) return {folders, "Show fewer"};
  return {5, "Show all " + std::to_string(folders) + " folders"};
}

// allFolders holds one side at most: with 1 open, pressing 2 gives 2 and closes the first, while
// pressing 1 gives none.
std::optional<int> pressFolderButton(std::optional<int> allFolders, int side) {
  if (allFolders == side) return std::nullopt;
  return side;
}

std::string folderName(const std::string& folder) { return folder.empty() ? "/" : folder; }

std::optional<std::string> clashLine(std::size_t clashes) {
  if (clashes == 0) return std::nullopt;
  // The count picks the verb: 1 file shares, 2 files share.
  return fileCount(static_cast<std::int64_t>(clashes)) + (clashes == 1 ? " shares" : " share") +
         " a name with a different file here; both are kept.";
}

bool arrowIsGold(std::int64_t count) { return count >= 1; }

std::string arrowLabel(std::int64_t count, bool right) {
  return std::to_string(count) + " files " + (right ? "to the right" : "to the left");
}

std::string noteSignature(agent::AdviceSource source) {
  return source == agent::AdviceSource::model ? "Suggested by Vessik" : "Suggested by rules";
}

std::string noteWorker(agent::AdviceSource source) {
  return source == agent::AdviceSource::model ? "agent" : "code";
}

std::string readCountLine(const MirrorProgress& reading, bool thorough) {
  return groupedNumber(reading.filesRead) + " of " + groupedNumber(reading.filesToRead) +
         (thorough ? " files read whole."
                   : " files sampled. A file matches when the other drive has the same name and "
                     "size, or the same size, start and end.");
}

std::string copyingHeading(const std::optional<std::string>& waitingFor,
                           const std::optional<WriterWait>& writerWait) {
  if (waitingFor)
    return "Paused while " + *waitingFor + " is carried to the same drive. I'll pick up after.";
  if (writerWait) return writerWaitLine(*writerWait);
  return "Copying";
}

std::string copyingBytesLine(const CopyBytes& copying) {
  return byteText(copying.done) + " of " + byteText(copying.total) + ", each read back and checked";
}

}  // namespace vessik::app
