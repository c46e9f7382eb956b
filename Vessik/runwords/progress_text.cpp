/*
 * Chooses the one live sentence for the current state of a run, together with a kind that tells
 * when the sentence has changed its subject. progressText and progressKind both go through
 * progressOf, which puts a wait for another writer first and then hands over to checkIn, recount
 * or carry by stage. Within those, the order of the tests is the order of importance, and the
 * first match wins. The last functions turn a lock wait into names a person knows and then into
 * words. Nothing is remembered between calls.
 */
#include "Vessik/runwords/progress_text.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "Vessik/runwords/carry_pace.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

namespace {

// Used here only for the "of 3" in the retry line; it does not limit the retries itself.
constexpr int attemptsPerFile = 3;

std::string filePhrase(int count) {
  return count == 1 ? "1 file" : std::to_string(count) + " files";
}

// Empty for no helpers, so the sentence in checkIn closes right after the media count.
std::string previewPhrase(int helpers) {
  if (helpers == 0) return {};
  if (helpers == 1) return " and 1 camera preview file";
  return " and " + std::to_string(helpers) + " camera preview files";
}

std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A copy without an entry has had nothing checked yet and counts as 0.
int checkedOn(const RunState& state, int copy) {
  auto it = state.checked.find(copy);
  return it == state.checked.end() ? 0 : it->second;
}

// The furthest step is tested first: once there is an inventory, its line wins even if the
// snapshot is still set. A phone has one line for the whole stage.
std::optional<ProgressText> checkIn(const RunState& state) {
  if (state.phoneName)
    return ProgressText{"reading", "Reading your iPhone and matching what's already safe."};
  if (state.inventory)
    return ProgressText{"inventory", "Found " + countText(state, state.inventory->media) +
                                         previewPhrase(state.inventory->helpers) +
                                         ". Working out where they go."};
  if (state.snapshot)
    return ProgressText{"snapshot",
                        "Reading the card: " + filePhrase(state.snapshot->count) + " so far."};
  return ProgressText{"reading", "Reading the card."};
}

// The kind changes from "recount" to "recounted" when the card check arrives, so the result
// replaces the shown line at once. Match and mismatch share that kind and differ in the line.
std::optional<ProgressText> recount(const RunState& state) {
  if (state.phoneName) {
    if (!state.cardCheck)
      return ProgressText{"recount", "Checking your iPhone again to make sure nothing changed."};
    if (state.cardCheck->match)
      return ProgressText{"recounted", "Your iPhone still has every photo I listed, untouched."};
    return ProgressText{"recounted",
                        "Something on your iPhone changed while I worked. I'll say "
                        "what that means in a moment."};
  }
  if (!state.cardCheck) {
    if (!state.snapshot)
      return ProgressText{"recount", "Counting the card again to make sure nothing changed."};
    return ProgressText{"recount", "Counting the card again: " + filePhrase(state.snapshot->count) +
                                       " before. Making sure nothing changed."};
  }
  if (state.cardCheck->match)
    return ProgressText{"recounted", "The card still has all " +
                                         filePhrase(state.cardCheck->countAfter) + ", untouched."};
  return ProgressText{"recounted",
                      "The card's files changed while I worked. I'll say what that "
                      "means in a moment."};
}

// The run model asks for the kind after every event and wants the line only when the kind
// changes or a while has passed, so the line is built only when asked for.
class Texts {
 public:
  explicit Texts(bool withLine) : withLine_(withLine) {}

  // The callable runs before this returns or not at all, so the lambdas in carry can capture
  // locals by reference.
  template <class Line>
  ProgressText operator()(std::string kind, Line&& line) const {
    return {std::move(kind), withLine_ ? std::string(line()) : std::string()};
  }

 private:
  bool withLine_;
};

// Ordered by urgency: a pause hides everything else, then come a lost copy, a retry, catching up
// and a locked phone, and only then the ordinary counts. Moving a branch changes which news is
// hidden.
std::optional<ProgressText> carry(const RunState& state, const Texts& text) {
  if (state.paused) {
    int most = 0;
    // The highest count on one copy, not the sum, since the copies hold the same files: 40 on copy
    // 1 and 35 on copy 2 read as 40.
    for (const auto& [copy, count] : state.checked) most = std::max(most, count);
    if (most > 0)
      return text("paused", [&] {
        return "Paused. The " + countText(state, most) + " checked so far are safe.";
      });
    return text("paused", [] { return "Paused. Nothing is lost."; });
  }
  if (!state.lost.empty())
    return text("lost", [&] {
      // One lost copy is named, the first in the set, even when more are gone.
      return copyLabel(state, *state.lost.begin()) +
             " went away. Nothing on the card changes; I'll tell you what to do at the end.";
    });
  if (!state.retries.empty()) {
    const RetryEvent& retry = state.retries.begin()->second;
    // The attempt is part of the kind, so going from "retry2" to "retry3" shows at once instead of
    // waiting as a repeat of the same kind.
    return text("retry" + std::to_string(retry.attempt), [&] {
      return fileName(retry.sourcePath) + " didn't match on " + copyLabel(state, retry.copy) +
             ". Trying again, " + std::to_string(retry.attempt) + " of " +
             std::to_string(attemptsPerFile) + ".";
    });
  }

  // The smaller of the two counts, so a copy number from 1 to copyTotal always has an entry in
  // targets.
  const int copyTotal = std::min<int>(state.copyCount, static_cast<int>(state.targets.size()));
  // Copy numbers start at 1 and targets at 0, so copy 2 is targets[1]. There is no range check;
  // the caller must pass a number that has a target.
  auto labelOf = [&](int copy) -> const std::string& {
    return state.targets[static_cast<std::size_t>(copy - 1)].label;
  };
  // Stays 0 until there is a report, which the "allIn" test below has to allow for.
  const int total = state.catchingUp ? state.catchTotal : state.report ? state.report->media : 0;
  const LiveChecks live = liveChecks(state);
  const int liveCount = live.count;
  const int firstLive = live.first;
  const int done = live.checked;
  auto copiesName = [&]() -> std::string {
    return liveCount > 1 ? "both copies" : liveCount == 1 ? labelOf(firstLive) : "your copy";
  };
  const bool clean = state.failed.empty();

  if (state.catchingUp) {
    const int target = *state.catchingUp;
    const int source = target == 1 ? 2 : 1;  // the first copy that is not the target
    // Target 2 is filled from copy 1, and target 1 from copy 2. With a single target, source is 2
    // and copyTotal 1, so this line is passed over and the ones below apply.
    if (source <= copyTotal)
      return text("catch", [&] {
        return "Copying the missing files to " + copyLabel(state, target) + " from " +
               labelOf(source) + ": " + std::to_string(checkedOn(state, target)) + " of " +
               std::to_string(total) + ", each checked against the card.";
      });
  }
  if (state.phoneLocked)
    return text("locked", [&] {
      return "Your iPhone locked at " + std::to_string(done) + " of " + std::to_string(total) +
             ". Unlock it and I'll pick up from there.";
    });
  // Without total > 0, a run with no report would have 0 of 0 done and claim that everything is
  // in.
  if (total > 0 && done >= total)
    return text("allIn", [&] {
      // "And matches" is said only while no file has failed; the count line drops "all matching"
      // in the same way.
      return "Every " + mediaNouns(state).first + " is on " + copiesName() +
             (clean ? " and matches" : "") + ". Last thing, " +
             (state.phoneName ? "a look at your iPhone again" : "a recount of the card") + ".";
    });
  // A run of one file has already ended in "allIn", so this greets the first of several. Without
  // lastChecked there is no name to give, and the plain count line is used.
  if (done == 1 && state.lastChecked) {
    return text("first", [&] {
      const LastChecked& last = *state.lastChecked;
      const std::string where = copyLabel(state, last.copy);
      const std::string togo = std::to_string(total - 1) + " to go.";
      if (last.isNew)
        return last.name + " is on " + where + " and matches its fingerprint. " + togo;
      return last.name + " was already on " + where + ", and it matches. " + togo;
    });
  }
  if (done == 0)
    return text("start", [&] {
      return "Starting on " + countText(state, total) +
             ". I copy each one, then read it back to check it.";
    });
  return text("count", [&] {
    std::string line = std::to_string(done) + " of " + std::to_string(total) + " checked on " +
                       copiesName() + (clean ? ", all matching" : "") + ".";
    // The time is left out until there is an estimate above zero.
    if (state.progress && state.progress->secondsLeft > 0)
      line += " About " + durationText(state.progress->secondsLeft) + " left.";
    return line;
  });
}

std::optional<ProgressText> progressOf(const RunState& state, bool withLine) {
  // A wait for another writer, or another run of the card, comes in any stage of a run (the card's
  // before the run has read a file); a paused carry stays paused.
  const bool running =
      state.stage == Stage::checkIn || state.stage == Stage::recount || state.stage == Stage::carry;
  if (running && state.writerWait && !(state.stage == Stage::carry && state.paused))
    return Texts(withLine)("writerWait", [&] { return writerWaitLine(*state.writerWait); });
  switch (state.stage) {
    case Stage::checkIn:
      return checkIn(state);
    case Stage::recount:
      return recount(state);
    case Stage::carry:
      return carry(state, Texts(withLine));
    // Listed instead of using a default, so a compiler that warns about unhandled enum values
    // points here when a stage is added.
    case Stage::idle:
    case Stage::plan:
    case Stage::done:
    case Stage::blocked:
      break;
  }
  return std::nullopt;
}

/// path normalised, without a trailing "/" ("/media/red/" is "/media/red").
std::filesystem::path folderPath(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  // A trailing "/" leaves an empty filename, which parent_path removes. The root "/" has an empty
  // filename too, but no relative path, and is kept as it is.
  if (normal.filename().empty() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

std::optional<ProgressText> progressText(const RunState& state) { return progressOf(state, true); }

// Takes the same branches as progressText, so both give the same kind for the same state.
std::optional<std::string> progressKind(const RunState& state) {
  std::optional<ProgressText> text = progressOf(state, false);
  if (!text) return std::nullopt;
  return std::move(text->kind);
}

WriterWait writerWaitOf(const LockWait& wait, const std::vector<CopyTarget>& targets, int ownPid,
                        const std::optional<MountedVolume>& card) {
  WriterWait shown;
  // The card's lock names the card's folder, as the run was given it.
  if (card && folderPath(wait.writing) == folderPath(card->url)) shown.card = card->name;
  // The lock names the file being written, so its parent is the folder to look for among the
  // targets.
  const std::filesystem::path folder = wait.writing.parent_path().lexically_normal();
  // The deepest target holding the folder: a copy's folder inside another's drive is the copy.
  std::size_t matched = 0;
  for (const CopyTarget& target : targets) {
    const std::filesystem::path url = folderPath(target.url);
    // Compares whole path components, not characters, so "/media/red" does not hold
    // "/media/red2/a". The target holds the folder when the comparison uses up all of url.
    const auto [end, at] = std::mismatch(url.begin(), url.end(), folder.begin(), folder.end());
    const std::size_t depth = static_cast<std::size_t>(std::distance(url.begin(), url.end()));
    // For the folder "/media/red/2024/may", "/media/red" has depth 3 and "/media/red/2024" depth
    // 4, so the second gives its label. At equal depth the first target stays, and a target
    // without a label is skipped.
    if (end == url.end() && depth > matched && !target.label.empty()) {
      shown.drive = target.label;
      matched = depth;
    }
  }
  if (shown.drive.empty()) shown.drive = folder.filename().string();
  // This process is recognised before the program name is looked at, so its own lock reads as a
  // job and not as a process number. A program name without a pid is not shown.
  if (wait.pid && *wait.pid == ownPid) {
    shown.holder = "another of my jobs";
  } else if (wait.pid && !wait.program.empty()) {
    shown.holder = wait.program + " (process " + std::to_string(*wait.pid) + ")";
  } else if (wait.pid) {
    shown.holder = "process " + std::to_string(*wait.pid);
  } else {
    shown.holder = "another program";
  }
  return shown;
}

std::string writerWaitLine(const WriterWait& wait) {
  return writerWaitStatus(wait) + " I'll go on as soon as it's done.";
}

std::string writerWaitStatus(const WriterWait& wait) {
  // The drive is filled in even when the card matched, so the card has to be tested first.
  if (!wait.card.empty())
    return "Waiting for " + wait.holder + " to finish copying " + wait.card + ".";
  return "Waiting for " + wait.holder + " to finish writing to " + wait.drive + ".";
}

}  // namespace vessik::app
