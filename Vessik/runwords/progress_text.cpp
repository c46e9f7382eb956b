#include "Vessik/runwords/progress_text.hpp"

#include <algorithm>
#include <filesystem>

#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

namespace {

constexpr int attemptsPerFile = 3;

std::string filePhrase(int count) {
  return count == 1 ? "1 file" : std::to_string(count) + " files";
}

std::string previewPhrase(int helpers) {
  if (helpers == 0) return {};
  if (helpers == 1) return " and 1 camera preview file";
  return " and " + std::to_string(helpers) + " camera preview files";
}

std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

int checkedOn(const RunState& state, int copy) {
  auto it = state.checked.find(copy);
  return it == state.checked.end() ? 0 : it->second;
}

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

std::optional<ProgressText> carry(const RunState& state) {
  if (state.paused) {
    int most = 0;
    for (const auto& [copy, count] : state.checked) most = std::max(most, count);
    if (most > 0)
      return ProgressText{"paused",
                          "Paused. The " + countText(state, most) + " checked so far are safe."};
    return ProgressText{"paused", "Paused. Nothing is lost."};
  }
  if (!state.lost.empty())
    return ProgressText{"lost", copyLabel(state, *state.lost.begin()) +
                                    " went away. Nothing on the card changes; I'll tell you "
                                    "what to do at the end."};
  if (!state.retries.empty()) {
    const RetryEvent& retry = state.retries.begin()->second;
    return ProgressText{"retry" + std::to_string(retry.attempt),
                        fileName(retry.sourcePath) + " didn't match on " +
                            copyLabel(state, retry.copy) + ". Trying again, " +
                            std::to_string(retry.attempt) + " of " +
                            std::to_string(attemptsPerFile) + "."};
  }

  const std::vector<Destination> copies = destinations(state);
  const int total = state.catchingUp ? state.catchTotal : state.report ? state.report->media : 0;
  const std::vector<int> waiting = waitingCopies(state);
  std::vector<const Destination*> live;
  for (const Destination& copy : copies)
    if (std::find(waiting.begin(), waiting.end(), copy.copy) == waiting.end() &&
        !state.lost.contains(copy.copy))
      live.push_back(&copy);
  int done = 0;
  if (!live.empty()) {
    done = checkedOn(state, live.front()->copy);
    for (const Destination* copy : live) done = std::min(done, checkedOn(state, copy->copy));
  }
  const std::string copiesName = live.size() > 1    ? "both copies"
                                 : live.size() == 1 ? live.front()->label
                                                    : "your copy";
  const bool clean = state.failed.empty();

  if (state.catchingUp) {
    const int target = *state.catchingUp;
    auto source = std::find_if(copies.begin(), copies.end(),
                               [&](const Destination& d) { return d.copy != target; });
    if (source != copies.end())
      return ProgressText{"catch", "Copying the missing files to " + copyLabel(state, target) +
                                       " from " + source->label + ": " +
                                       std::to_string(checkedOn(state, target)) + " of " +
                                       std::to_string(total) + ", each checked against the card."};
  }
  if (state.phoneLocked)
    return ProgressText{"locked", "Your iPhone locked at " + std::to_string(done) + " of " +
                                      std::to_string(total) +
                                      ". Unlock it and I'll pick up from there."};
  if (total > 0 && done >= total)
    return ProgressText{
        "allIn", "Every " + mediaNouns(state).first + " is on " + copiesName +
                     (clean ? " and matches" : "") + ". Last thing, " +
                     (state.phoneName ? "a look at your iPhone again" : "a recount of the card") +
                     "."};
  if (done == 1 && state.lastChecked) {
    const LastChecked& last = *state.lastChecked;
    const std::string where = copyLabel(state, last.copy);
    const std::string togo = std::to_string(total - 1) + " to go.";
    if (last.isNew)
      return ProgressText{"first",
                          last.name + " is on " + where + " and matches its fingerprint. " + togo};
    return ProgressText{"first",
                        last.name + " was already on " + where + ", and it matches. " + togo};
  }
  if (done == 0)
    return ProgressText{"start", "Starting on " + countText(state, total) +
                                     ". I copy each one, then read it back to check it."};
  std::string line = std::to_string(done) + " of " + std::to_string(total) + " checked on " +
                     copiesName + (clean ? ", all matching" : "") + ".";
  if (state.progress && state.progress->secondsLeft > 0)
    line += " About " + durationText(state.progress->secondsLeft) + " left.";
  return ProgressText{"count", line};
}

}  // namespace

std::optional<ProgressText> progressText(const RunState& state) {
  switch (state.stage) {
    case Stage::checkIn:
      return checkIn(state);
    case Stage::recount:
      return recount(state);
    case Stage::carry:
      return carry(state);
    case Stage::idle:
    case Stage::plan:
    case Stage::done:
    case Stage::blocked:
      break;
  }
  return std::nullopt;
}

}  // namespace vessik::app
