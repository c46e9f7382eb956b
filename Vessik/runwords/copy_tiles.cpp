/*
 * Builds the tile of one copy from its number. It finds the destination, fills in the label and
 * the drive's line, works out the files checked and their share, then picks the note by stage:
 * whether the drive is there before copying, the live events during it, the run's summary
 * afterwards. Within a stage the first matching test returns, so the order of the tests is the
 * order of precedence.
 */
#include "Vessik/runwords/copy_tiles.hpp"

#include <algorithm>

#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/mount_roots.hpp"

namespace vessik::app {

namespace {

// Used only for the "of 3" in the retry note; the attempt number comes from the event.
constexpr int attemptsPerFile = 3;

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A copy saved on a drive is there only on that drive, whatever else is mounted at its folder. A
// folder outside every removable root is on this computer's own disks: always there.
bool reachable(const RunView& view, const Destination& copy) {
  if (copy.volume) return onItsVolume(copy.url, copy.volume, view.mountedVolumes());
  // Only a folder at or below a removable root is checked for being mounted.
  for (const std::filesystem::path& root : view.removableRoots)
    if (isSameOrBelow(copy.url, root)) return view.volumeInspector().isMounted(copy.url);
  return true;
}

}  // namespace

std::optional<TileState> copyTile(const RunView& view, int copy) {
  using Tone = TileState::Tone;
  const RunState& state = view.state;
  const std::vector<Destination> copies = destinations(state);
  auto d = std::find_if(copies.begin(), copies.end(),
                        [&](const Destination& each) { return each.copy == copy; });
  if (d == copies.end()) return std::nullopt;

  TileState tile;
  tile.label = d->label;
  const bool canReach = reachable(view, *d);
  tile.meta = "Copy " + std::to_string(copy);
  // An unreachable drive is not asked for its free space; a reachable one that gives none shows
  // just its copy number.
  if (!canReach) {
    tile.meta += " \u00b7 not plugged in";
  } else if (auto free = view.volumeInspector().freeBytes(d->url)) {
    tile.meta += " \u00b7 " + byteText(*free) + " free";
  }
  // The media count comes from the report, else the summary. The copy being caught up uses the
  // catch-up's own total instead, so 3 files done of 10 missing read "3 / 10".
  int total = state.report ? state.report->media : state.summary ? state.summary->media : 0;
  if (state.stage == Stage::carry && state.catchingUp == copy) total = state.catchTotal;
  total = std::max(total, 0);
  auto checked = state.checked.find(copy);
  const int done = checked == state.checked.end() ? 0 : checked->second;
  const std::string count =
      total >= 1 ? std::to_string(done) + " / " + std::to_string(total) : std::string();
  // The cast makes this a floating division: 30 of 120 gives 0.25, where integers would give 0. A
  // total of 0 never reaches the division.
  const double share = total >= 1 ? static_cast<double>(done) / total : 0.0;
  // Fills the one tile, whose label and meta are already set, and returns a copy of it.
  auto set = [&](std::string note, Tone tone, double progress, std::string shown, bool dashed) {
    tile.note = std::move(note);
    tile.tone = tone;
    tile.progress = progress;
    tile.count = std::move(shown);
    tile.dashed = dashed;
    return tile;
  };

  switch (state.stage) {
    case Stage::idle:
    case Stage::checkIn:
    case Stage::plan:
    case Stage::blocked:
      if (canReach) return set("Ready", Tone::ready, 0, "", false);
      return set("Not plugged in", Tone::warn, 0, "", true);
    case Stage::carry:
    case Stage::recount: {
      // Tested first, so a copy being filled shows the fill even if it is also listed as waiting,
      // lost or failed. An empty catchingUp equals no copy number.
      if (state.catchingUp == copy)
        return set("Copying missing files, checked against the card", Tone::live, share, count,
                   false);
      if (contains(waitingCopies(state), copy))
        return set("Waiting for this drive", Tone::warn, 0, "", true);
      if (state.lost.contains(copy)) return set("Went missing", Tone::bad, 1, count, false);
      if (auto failed = state.failed.find(copy); failed != state.failed.end())
        return set(lastPathComponent(failed->second) + " failed", Tone::bad, 1, count, false);
      if (state.phoneLocked && state.stage == Stage::carry)
        return set("Paused at " + std::to_string(done), Tone::warn, share, count, false);
      if (auto retry = state.retries.find(copy); retry != state.retries.end())
        return set(lastPathComponent(retry->second.sourcePath) + " retry " +
                       std::to_string(retry->second.attempt) + " of " +
                       std::to_string(attemptsPerFile),
                   Tone::warn, share, count, false);
      // In the recount, or while another copy catches up, this one has no copying left to show, so
      // its bar is full whatever the count says.
      if (state.stage == Stage::recount || state.catchingUp)
        return set("Checked", Tone::ok, 1, count, false);
      return set("Checked", Tone::live, share, count, false);
    }
    case Stage::done:
      break;
  }
  if (!state.summary) return set("Ready", Tone::ready, 0, "", false);
  const RunSummary& summary = *state.summary;
  // Both numbers are the summary's media, not the live count used above.
  if (contains(summary.verifiedCopies, copy)) {
    const std::string media = std::to_string(summary.media);
    return set("Checked " + media, Tone::ok, 1, media + " / " + media, false);
  }
  if (contains(summary.waitingCopies, copy))
    return set("Waiting for this drive", Tone::warn, 0, "", true);
  if (contains(summary.lostCopies, copy)) return set("Went missing", Tone::bad, 1, "", false);
  for (const FailedFile& failed : summary.failed)
    if (failed.copy == copy)
      return set(lastPathComponent(failed.sourcePath) + " failed", Tone::bad, 1, count, false);
  // Reached by a copy that none of the summary's lists names.
  return set("Not counted", Tone::warn, 1, "", false);
}

}  // namespace vessik::app
