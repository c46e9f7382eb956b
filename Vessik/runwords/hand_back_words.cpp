/*
 * Turns the end of a card's run into a title and a detail line. handBackWords reads the verdict
 * held in the run's summary and passes it to one of three helpers, for a clear, a partial or a
 * not-safe run; the last branches again on its reason. problemWords stands apart and serves a
 * blocked run from its error code. The functions only read the state they are given, so they can
 * be called in any order.
 */
#include "Vessik/runwords/hand_back_words.hpp"

#include <filesystem>
#include <variant>

#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "Vessik/runwords/trouble_words.hpp"

namespace vessik::app {

namespace {

const char* const handBackDot = " \u00b7 ";

// Keeps the order of the copy numbers, so the front label in partialWords belongs to the first
// number the summary lists.
std::vector<std::string> labelsOf(const RunState& state, const std::vector<int>& copies) {
  std::vector<std::string> labels;
  for (int copy : copies) labels.push_back(copyLabel(state, copy));
  return labels;
}

// The order of the branches decides the words: an ejected card with another one waiting wins over
// a run that copied nothing, and an ejected card wins over the promise to remember a new camera.
WordPair clearWords(const RunState& state, const RunSummary& summary, const HandBackFacts& facts) {
  const std::string untouched = countText(state, summary.media) + handBackDot + "card untouched";
  if (state.ejected && facts.nextCard)
    return {"Card's out. " + *facts.nextCard + " is next.", untouched};
  // The media check matters because 0 == 0 would let an empty run claim that every clip was
  // already safe. With 12 files, 0 copied and 12 already present this branch answers; with 11
  // present the full line with the size does.
  if (summary.copied == 0 && summary.media > 0 && summary.alreadyPresent == summary.media)
    return {state.ejected ? "Card's out. Format it in your camera."
                          : "Nothing new. Every clip was already safe.",
            untouched};
  const std::string full = countText(state, summary.media) + handBackDot + byteText(summary.bytes) +
                           handBackDot + "card untouched";
  if (state.ejected) return {"Card's out. Format it in your camera.", full};
  if (state.isNewCamera && state.remember)
    return {"All yours. I'll remember " + facts.cameraName + " next time.", full};
  return {"All yours. Format it in your camera.", full};
}

WordPair partialWords(const RunState& state, const RunSummary& summary) {
  const std::vector<std::string> waiting = labelsOf(state, summary.waitingCopies);
  const std::vector<std::string> verified = labelsOf(state, summary.verifiedCopies);
  // front() is undefined on an empty vector, hence the fixed label when nothing is verified.
  const std::string first = verified.empty() ? "Copy 1" : verified.front();
  if (!waiting.empty()) {
    const std::string detail =
        "When " + listPhrase(waiting) + " shows up, I'll finish on my own and ping you.";
    if (state.ejected)
      return {"Card's out. I'll copy the missing files to " + listPhrase(waiting) + " from " +
                  first + ".",
              detail};
    return {first + " is safe. Keep the card for now.", detail};
  }
  // With no copy waiting, the shortfall is put down to copies that share one physical drive.
  return {"Both copies are on one drive. Keep the card for now.",
          listPhrase(verified) + " share a physical drive, so they count once."};
}

// The title counts the entries in files, while the detail names the file and copy of the first
// entry alone. Two entries on copy 2 of two copies give a title for 2, then a detail saying that
// copy 1 has the first file and copy 2 lacks a good one.
WordPair mismatchWords(const RunState& state, const std::vector<FailedFile>& files) {
  const auto [singular, plural] = mediaNouns(state);
  const std::size_t n = files.size();
  std::string title = n == 1 ? "One " + singular + " needs another go."
                             : std::to_string(n) + " " + plural + " need another go.";
  const std::string fileName =
      files.empty() ? "A clip"
                    : std::filesystem::path(files.front().sourcePath).filename().string();
  const std::string copyName = files.empty() ? "One copy" : copyLabel(state, files.front().copy);
  std::vector<std::string> clean;
  // A destination is clean when no entry carries its copy number. If all of them failed, the list
  // stays empty and the sentence about who has the file is left out.
  for (const Destination& destination : destinations(state)) {
    bool failed = false;
    for (const FailedFile& file : files) failed = failed || file.copy == destination.copy;
    if (!failed) clean.push_back(destination.label);
  }
  std::string detail;
  if (!clean.empty()) detail = listPhrase(clean) + " has " + fileName + ". ";
  detail += copyName + " is missing a good copy. The card is untouched.";
  return {std::move(title), std::move(detail)};
}

WordPair notSafeWords(const RunState& state, const NotSafeReason& reason) {
  if (auto* mismatch = std::get_if<NotSafeReason::Mismatch>(&reason.value)) {
    // A source that could not be read gets its own words, so this has to come before the wording
    // that blames a copy.
    if (auto unread = unreadableSourceWords(mismatch->files, false)) return *unread;
    return mismatchWords(state, mismatch->files);
  }
  if (auto* lost = std::get_if<NotSafeReason::DriveLost>(&reason.value))
    return lostCopyWords(state, *lost, false);
  if (std::holds_alternative<NotSafeReason::CardChanged>(reason.value))
    return {"The card changed while I worked.",
            "Don't format it. Run it again so I can check every file."};
  return {"Nothing got checked.", "No copy finished. Keep the card and try again."};
}

}  // namespace

WordPair problemWords(const RunState& state) {
  if (!state.blockedError) return {"Something stopped me.", "Nothing was written to the card."};
  const std::string& code = state.blockedError->code;
  if (code == "notEnoughSpace")
    return {"Not enough room on a copy.",
            "Free up space or pick another drive. Nothing was copied."};
  if (code == "internalDiskFloor")
    return {"That would fill up this computer.",
            "Plug in a drive or free up space. Nothing was copied."};
  if (code == "notWritable")
    return {"I can't write to a copy.",
            "Check the drive isn't locked, or pick another. Nothing was copied."};
  if (code == "destinationOnCard")
    return {"That copy is on the card itself.", "Pick a drive or a folder on this computer."};
  if (code == "cardRemoved" || code == "sourceMissing")
    return {"The card went away.", "Put the card back in to finish. Nothing was lost."};
  if (code == "threadsRefused")
    return {"This computer is too busy for me.",
            "Close some programs, then start again. Nothing was lost."};
  // An unmatched code lands here, so a new one shows its own message until it gets a branch above.
  return {"Something stopped me.", state.blockedError->message};
}

WordPair handBackWords(const RunState& state, const HandBackFacts& facts) {
  if (!state.summary) return {};
  const RunSummary& summary = *state.summary;
  if (std::holds_alternative<RunVerdict::ClearCard>(summary.verdict.value))
    return clearWords(state, summary, facts);
  if (std::holds_alternative<RunVerdict::Partial>(summary.verdict.value))
    return partialWords(state, summary);
  // std::get throws if the verdict holds another alternative, so a new kind of verdict needs its
  // own branch before this line.
  return notSafeWords(state, std::get<RunVerdict::NotSafe>(summary.verdict.value).reason);
}

}  // namespace vessik::app
