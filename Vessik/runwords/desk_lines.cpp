/*
 * Writes the desk's three texts for the current stage: a title, a detail and a tip. The desk
 * functions hand over to their phone counterparts as soon as the state has a phone name, and
 * otherwise switch on the stage. Within a stage the first matching test returns, so the order of
 * the tests sets what matters more. Problem and hand-back words come as pairs, the title taking
 * the first half and the detail the second, so both need the same state and facts to match.
 */
#include "Vessik/runwords/desk_lines.hpp"

#include <cctype>
#include <cmath>
#include <variant>

#include "Vessik/runwords/run_facts.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "Vessik/runwords/trouble_words.hpp"

namespace vessik::app {

namespace {

// A bare pointer, so it can only be joined to something that is already a std::string; that is why
// phoneHandBackWords wraps it before appending.
const char* const dot = " \u00b7 ";

/// The destinations whose drive is not waiting, in order.
std::vector<Destination> liveCopies(const RunState& state) {
  const std::vector<int> waiting = waitingCopies(state);
  std::vector<Destination> live;
  for (const Destination& destination : destinations(state))
    if (std::find(waiting.begin(), waiting.end(), destination.copy) == waiting.end())
      live.push_back(destination);
  return live;
}

// With two copies and one drive waiting, only the other is named. With no live copy it says "your
// copy", which also keeps front() off an empty list.
std::string carryingTo(const RunState& state, const std::string& noun) {
  const std::vector<Destination> live = liveCopies(state);
  if (live.size() > 1) return "Carrying every " + noun + " to both copies.";
  return "Carrying every " + noun + " to " + (live.empty() ? "your copy" : live.front().label) +
         ".";
}

// Once a file has failed, the retry words give way to the ordinary ones, even if retries are still
// listed.
bool retrying(const RunState& state) { return !state.retries.empty() && state.failed.empty(); }

// Needs at least one entry in retries, so callers test retrying first. With several copies
// retrying, only the first entry is told. The 3 has to agree with attemptsPerFile in
// copy_tiles.cpp.
std::string retryLine(const RunState& state) {
  const RetryEvent& retry = state.retries.begin()->second;
  return "Retry " + std::to_string(retry.attempt) + " of 3 on " + copyLabel(state, retry.copy) +
         ".";
}

// The catch-all preset gets words without a make. For the others the article follows the first
// letter, in either case: a make starting with "o" or "O" gets "An".
std::string greeting(const CardCamera& camera) {
  if (camera.preset.id == CameraPreset::other().id) return "A card. Let me see what's on it.";
  const std::string& make = camera.preset.make;
  // toupper is undefined for most negative values, which a plain char can hold, hence the cast to
  // unsigned char. An empty make has no first letter to read and takes "A".
  const char first =
      make.empty() ? '\0'
                   : static_cast<char>(std::toupper(static_cast<unsigned char>(make.front())));
  const bool vowel = first != '\0' && std::string_view("AEIOU").find(first) != std::string::npos;
  return std::string(vowel ? "An " : "A ") + make + ". Let me see what's on it.";
}

// Reads through the snapshot, so callers must return earlier when there is none.
std::string filesBefore(const RunState& state) {
  return state.snapshot->count == 1 ? "1 file" : std::to_string(state.snapshot->count) + " files";
}

// The title and the detail both build their facts here, so the two halves of handBackWords are
// asked for with the same input.
HandBackFacts handBackFacts(const DeskFacts& facts) { return {facts.cameraName, facts.nextCard}; }

}  // namespace

std::string deskTitle(const RunState& state, const DeskFacts& facts) {
  if (state.phoneName) return phoneTitle(state, facts);
  switch (state.stage) {
    case Stage::idle:
      return "Plug in a card or iPhone.";
    case Stage::checkIn:
      return state.camera ? greeting(*state.camera) : "Let me see what's on it.";
    case Stage::plan:
      // One question is put at a time: the name first, then the clock, then the clips without a
      // date, then the first open question. The plan's summary shows only when none of these is
      // left.
      if (state.nameQuestion) return "Is this " + *state.nameQuestion + "?";
      if (clockConflictOf(state)) return "Was this camera's clock set?";
      if (dateConflictOf(state)) return "A few clips have no date. Where should they go?";
      if (facts.firstQuestion) return *facts.firstQuestion;
      return facts.planSummary;
    case Stage::carry:
      // A catch-up takes the title even while a file is being retried, and the words for the next
      // card wait for both.
      if (state.catchingUp)
        return "Copying the missing files to " + copyLabel(state, *state.catchingUp) + ".";
      if (retrying(state)) return "One clip didn't match. Trying again.";
      if (facts.nextCard)
        return "Carrying " + facts.cameraName + ". " + *facts.nextCard + " is next.";
      return carryingTo(state, "clip");
    case Stage::recount:
      return "Last thing. Counting the card again.";
    case Stage::done:
      return handBackWords(state, handBackFacts(facts)).first;
    case Stage::blocked:
      return problemWords(state).first;
  }
  return {};
}

// Follows the same stages as deskTitle. The plan has no detail, so its empty string is an answer
// and not a gap.
std::string deskDetail(const RunState& state, const DeskFacts& facts) {
  if (state.phoneName) return phoneDetail(state, facts);
  switch (state.stage) {
    case Stage::idle:
      return "Vessik wakes up the moment one goes in.";
    case Stage::checkIn:
      if (!state.snapshot) return "Counting what's on it.";
      return "Counting " + filesBefore(state) + ".";
    case Stage::plan:
      return {};
    case Stage::carry:
      if (state.catchingUp) {
        // The first destination other than the one being filled is named as the source. If there
        // is no other, the loop ends without returning and the retry, pause and awake lines below
        // apply.
        for (const Destination& destination : destinations(state))
          if (destination.copy != *state.catchingUp)
            return "From " + destination.label + ", each checked against the card.";
      }
      if (retrying(state)) return retryLine(state);
      if (state.paused) return "Resume when you're ready. The clip I was on starts over.";
      return "Keeping your computer awake.";
    case Stage::recount:
      // Without a snapshot there is no earlier count to compare with, so the number is left out.
      if (!state.snapshot) return "Checking they're all still there.";
      return filesBefore(state) + " before. Checking they're all still there.";
    case Stage::done:
      return handBackWords(state, handBackFacts(facts)).second;
    case Stage::blocked:
      return problemWords(state).second;
  }
  return {};
}

// In check-in, carry and recount a progress line, when there is one, replaces the standing tip. No
// value means no tip at all, as in the idle stage.
std::optional<std::string> deskTip(const RunState& state, const DeskFacts& facts) {
  if (state.phoneName) return phoneTip(state, facts);
  switch (state.stage) {
    case Stage::idle:
      return std::nullopt;
    case Stage::checkIn:
      if (state.progressLine) return state.progressLine;
      return "Still reading the card. Big cards take a moment.";
    case Stage::plan:
      if (facts.currentQuestion) return facts.currentQuestion;
      // An unanswered question comes first. After it, saved copies decide whether the tip is about
      // pressing Carry or about choosing drives.
      if (state.copiesSaved)
        return "Here's what I'd do. Press Carry when it looks right, or change any row first.";
      return "Pick where copies go. One drive is enough to clear the card; two is safer.";
    case Stage::carry:
      if (state.progressLine) return state.progressLine;
      if (!state.catchingUp)
        return "I copy each clip, then read it back to check it. Pause anytime; nothing is lost.";
      return "I'm copying the missing files from the other copy and checking each one against "
             "the card.";
    case Stage::recount:
      if (state.progressLine) return state.progressLine;
      return "I count the card again to be sure nothing changed while I worked.";
    case Stage::done: {
      // The verdict is read through the summary, so without one there is no tip.
      if (!state.summary) return std::nullopt;
      const RunVerdict& verdict = state.summary->verdict;
      if (std::holds_alternative<RunVerdict::ClearCard>(verdict.value))
        return state.ejected
                   ? "All done. Format the card in your camera before you shoot again."
                   : "Every clip checked out. Eject the card, then format it in your camera.";
      // Whatever is neither clear nor partial falls to the line below, so a new kind of verdict
      // would read as "Keep the card" until it gets words of its own.
      if (std::holds_alternative<RunVerdict::Partial>(verdict.value))
        return "One copy is done. Keep the card until the other drive gets its copy.";
      return "Keep the card. Nothing on it changed; copy it again when you're ready.";
    }
    case Stage::blocked:
      return "Nothing was copied. Fix what's above, then go back to the plan.";
  }
  return std::nullopt;
}

// deskTitle calls this only with a phone name set; value_or lets a direct call without one go
// through with an empty name.
std::string phoneTitle(const RunState& state, const DeskFacts& facts) {
  const std::string name = state.phoneName.value_or("");
  switch (state.stage) {
    case Stage::idle:
      return "Plug in a card or iPhone.";
    case Stage::checkIn:
      if (state.phoneNeedsTrust) return "Unlock your iPhone and tap Trust.";
      return name + ". Let me see what's new.";
    case Stage::plan:
      if (facts.firstQuestion) return *facts.firstQuestion;
      // The plan can be reached before its report; until then the title stays the one from
      // check-in.
      if (!state.report) return name + ". Let me see what's new.";
      return facts.planSummary;
    case Stage::carry:
      // The lock is tested first here, in phoneDetail and in phoneTip, so during the carry all
      // three speak of it together.
      if (state.phoneLocked) return "Keep your iPhone unlocked.";
      if (retrying(state)) return "One didn't match. Trying again.";
      return carryingTo(state, "photo");
    case Stage::recount:
      return "Last thing. Checking your iPhone again.";
    case Stage::done:
      return phoneHandBackWords(state, facts).first;
    case Stage::blocked:
      return phoneProblemWords(state).first;
  }
  return {};
}

// Differs from deskDetail mainly in the carry, where the lock comes before a retry, a retry before
// a pause, and a pause before the speed.
std::string phoneDetail(const RunState& state, const DeskFacts& facts) {
  switch (state.stage) {
    case Stage::idle:
      return "Vessik never deletes anything from your phone.";
    case Stage::checkIn:
      if (state.phoneNeedsTrust) return "I'll move on by myself the moment it lets me in.";
      return "Matching by fingerprint, so renamed photos aren't copied twice.";
    case Stage::plan:
      return {};
    case Stage::carry: {
      if (state.phoneLocked)
        return "It locked, so I paused. Nothing is lost, and I'll pick up right where I stopped.";
      if (retrying(state)) return retryLine(state);
      if (state.paused) return "Resume when you're ready. The photo I was on starts over.";
      // A rate that is not a finite number that fits reads as no rate.
      const double rate = state.progress ? state.progress->mbPerSecond : 0;
      // A missing progress was read as rate 0, so passing this test also means state.progress has
      // a value for the time left. The upper bound keeps llround within its integer range. A rate
      // of 87.6 reads "88 MB/s checked".
      if (std::isfinite(rate) && rate > 0 && rate < 1e15)
        return std::to_string(std::llround(rate)) + " MB/s checked" + dot +
               durationText(state.progress->secondsLeft) + " left" + dot +
               "keeping your computer awake";
      return "Keeping your computer awake.";
    }
    case Stage::recount:
      return "Making sure nothing on it changed while I worked.";
    case Stage::done:
      return phoneHandBackWords(state, facts).second;
    case Stage::blocked:
      return phoneProblemWords(state).second;
  }
  return {};
}

std::optional<std::string> phoneTip(const RunState& state, const DeskFacts& facts) {
  switch (state.stage) {
    case Stage::idle:
      return std::nullopt;
    case Stage::checkIn:
      // Tested before the progress line, because the user has to act on the phone before reading
      // can go on.
      if (state.phoneNeedsTrust)
        return "Your iPhone asks whether to trust this computer. Tap Trust and enter your "
               "passcode; I'll take it from there.";
      if (state.progressLine) return state.progressLine;
      return "Reading what's on your iPhone. I only read it, so nothing on it changes.";
    case Stage::plan:
      if (facts.currentQuestion) return facts.currentQuestion;
      if (state.copiesSaved)
        return "Here's what I'd do. Press Import when it looks right, or change any row first.";
      return "Pick where copies go. One drive is enough to back up your iPhone; two is safer.";
    case Stage::carry:
      if (state.phoneLocked)
        return "Your iPhone locked, so it stopped handing photos over. Unlock it and I'll carry "
               "on with the next one.";
      if (state.progressLine) return state.progressLine;
      return "I copy each photo, then read it back and compare fingerprints. Keep your iPhone "
             "unlocked while I work.";
    case Stage::recount:
      // Unlike deskTip, the phone's recount keeps this text even when a progress line is present.
      return "I check your iPhone again to be sure nothing on it changed while I worked.";
    case Stage::done:
      if (!state.summary) return std::nullopt;
      // Partial and not-safe verdicts share the line below; deskTip tells them apart.
      if (std::holds_alternative<RunVerdict::ClearCard>(state.summary->verdict.value))
        return "You can unplug your iPhone. Your photos stay on it; I never delete anything.";
      return "Keep them on your iPhone. Nothing on it changed; import it again when you're ready.";
    case Stage::blocked:
      return "Nothing was copied. Fix what's above, then go back to the plan.";
  }
  return std::nullopt;
}

// Only these two error codes get words about the phone; every other problem uses the same words as
// a card.
WordPair phoneProblemWords(const RunState& state) {
  if (state.blockedError &&
      (state.blockedError->code == "cardRemoved" || state.blockedError->code == "sourceMissing"))
    return {"Your iPhone went away.", "Plug it back in to finish. Nothing was lost."};
  return problemWords(state);
}

// An empty pair without a summary leaves both the title and the detail blank. After that the
// verdict picks the words: clear, then partial, then the reason it is not safe.
WordPair phoneHandBackWords(const RunState& state, const DeskFacts& facts) {
  if (!state.summary) return {};
  const RunSummary& summary = *state.summary;
  std::vector<std::string> verified, waiting;
  for (int copy : summary.verifiedCopies) verified.push_back(copyLabel(state, copy));
  for (int copy : summary.waitingCopies) waiting.push_back(copyLabel(state, copy));
  const std::string checked =
      summary.verifiedCopies.size() == 1
          ? "checked on 1 drive"
          : "checked on " + std::to_string(summary.verifiedCopies.size()) + " drives";
  // Said only when the state holds a phone and at least one pair was counted; otherwise the empty
  // string adds nothing to the sentence.
  const std::string pairs = state.phone && facts.phonePairs > 0
                                ? std::string(dot).append("Live Photos kept together")
                                : "";
  const RunVerdict& verdict = summary.verdict;
  if (std::holds_alternative<RunVerdict::ClearCard>(verdict.value)) {
    // Nothing was copied and every item was there before, for example 48 media with 48 already
    // present. The test for more than zero keeps a run without media from claiming this.
    if (summary.copied == 0 && summary.alreadyPresent == summary.media && summary.media > 0)
      return {"Nothing new. Every one was already safe.",
              (summary.media == 1 ? std::string("1 photo or video")
                                  : std::to_string(summary.media) + " photos and videos") +
                  dot + checked + dot + "you can unplug your iPhone"};
    // Two or more verified copies read as "both drives", a single one by its label, and none as
    // "your drive", so front() is never called on an empty list.
    const std::string where = summary.verifiedCopies.size() >= 2 ? "both drives"
                              : !verified.empty()                ? verified.front()
                                                                 : "your drive";
    return {"All " + std::to_string(summary.media) + " are on " + where + ".",
            "Checked twice" + pairs + dot + "you can unplug your iPhone"};
  }
  if (std::holds_alternative<RunVerdict::Partial>(verdict.value)) {
    // A partial result has two forms. With a drive still waiting, the words name what is done and
    // what is to come; with none waiting, they say the copies share one physical drive.
    if (!waiting.empty())
      return {(verified.empty() ? "Copy 1" : verified.front()) +
                  " is safe. Keep them on your iPhone for now.",
              "When " + listPhrase(waiting) + " shows up, I'll finish on my own and ping you."};
    return {"Both copies are on one drive.",
            listPhrase(verified) + " share a physical drive, so they count once."};
  }
  // Clear and partial have returned by now. std::get throws on any verdict other than NotSafe, so
  // a new kind needs its own branch above this line.
  const NotSafeReason& reason = std::get<RunVerdict::NotSafe>(verdict.value).reason;
  if (auto* mismatch = std::get_if<NotSafeReason::Mismatch>(&reason.value)) {
    // Files that could not be read at the source may have words of their own, which go before the
    // plain count of mismatches.
    if (auto unread = unreadableSourceWords(mismatch->files, true)) return *unread;
    const std::size_t n = mismatch->files.size();
    return {n == 1 ? "One photo needs another go." : std::to_string(n) + " photos need another go.",
            "Nothing on your iPhone changed. Import it again to finish."};
  }
  if (auto* lost = std::get_if<NotSafeReason::DriveLost>(&reason.value))
    return lostCopyWords(state, *lost, true);
  if (std::holds_alternative<NotSafeReason::CardChanged>(reason.value))
    return {"Your iPhone changed while I worked.",
            "A photo was deleted or edited. Import it again so I can check every one."};
  // Takes any reason not matched above, so a new kind of reason would read as nothing checked.
  return {"Nothing got checked.", "No copy finished. Keep them on your iPhone and try again."};
}

}  // namespace vessik::app
