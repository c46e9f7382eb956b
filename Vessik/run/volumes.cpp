// Cards and drives coming and going: the desk's cards, a card pulled out, a copy's drive back.
#include <QCoreApplication>
#include <QPointer>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/verdict_line.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "engine/backup/camera/camera_names.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/core/mount_roots.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {
constexpr double resumeRetrySeconds = 1.0;
constexpr int resumeRetries = 5;

// A folder under a removable root is there only while a drive mounted below that root holds it;
// the folder a drive was mounted on may stay when the drive goes.
bool driveWent(const fs::path& folder, const std::vector<fs::path>& roots,
               const std::vector<MountedVolume>& volumes) {
  for (const fs::path& root : roots) {
    if (!isSameOrBelow(folder, root)) continue;
    return std::none_of(volumes.begin(), volumes.end(), [&](const MountedVolume& volume) {
      return volume.url.lexically_normal() != root.lexically_normal() &&
             isSameOrBelow(volume.url, root) && isSameOrBelow(folder, volume.url);
    });
  }
  return false;  // on this computer's own disks
}
}  // namespace

void RunModel::volumesChanged() {
  if (!services_.volumes) return;
  // The tiles read the drives in every stage (plugged in, free space), blocked and done included.
  wordsMayChange();
  const std::vector<MountedVolume> cards = services_.volumes->cards();
  if (services_.shelf) services_.shelf->prune(cards);
  if (state_.card && std::none_of(cards.begin(), cards.end(), [&](const MountedVolume& card) {
        return card.url == state_.card->url;
      }))
    cardRemoved();
  refreshPresentCards();
  switch (state_.stage) {
    case Stage::checkIn:
    case Stage::plan:
      loadTargets();
      startPlan(false);
      break;
    case Stage::done:
      followCardAfterRun();
      resumeWaitingCopy(0);
      if (!state_.catchingUp) recheckParity();
      break;
    case Stage::carry:
    case Stage::recount: {
      // A copy being written whose drive went is lost now: the engine finds it gone before
      // anything more counts there. A catch-up writes to its target alone; a copy waiting for its
      // drive was never written.
      const std::vector<int> waiting = waitingCopies(state_);
      std::set<int> lost = state_.lost;
      for (const Destination& copy : destinations()) {
        if (state_.catchingUp && copy.copy != *state_.catchingUp) continue;
        if (std::find(waiting.begin(), waiting.end(), copy.copy) != waiting.end()) continue;
        if (driveWent(copy.url, removableRoots(), services_.volumes->volumes()))
          lost.insert(copy.copy);
      }
      if (lost == state_.lost) break;
      set(Field::lost, &RunState::lost, std::move(lost));
      updateProgressLine();
      break;
    }
    default:
      break;
  }
}

void RunModel::cardRemoved() {
  switch (state_.stage) {
    case Stage::checkIn:
    case Stage::plan:
      resetRun();
      break;
    case Stage::done:
      set(Field::ejected, &RunState::ejected, true);
      break;
    case Stage::blocked:
      // The card's own removal stays on show; any other problem goes with the card.
      if (!state_.blockedError || state_.blockedError->code != "cardRemoved") resetRun();
      break;
    default:
      break;  // during the copy, a lost card is the copy's own failure
  }
}

void RunModel::followCardAfterRun() {
  if (state_.stage != Stage::done || !state_.card || !services_.volumes) return;
  const std::vector<MountedVolume> cards = services_.volumes->cards();
  const bool listed = std::any_of(cards.begin(), cards.end(), [&](const MountedVolume& card) {
    return card.url == state_.card->url;
  });
  set(Field::ejected, &RunState::ejected, !listed);
}

PlanMatch RunModel::planMatch(const MountedVolume& card, const CardCamera& camera) const {
  if (!services_.store) return PlanMatch::fresh();
  int lookAlikes = 1;
  if (!camera.bodyKey()) {
    lookAlikes = 0;
    const std::string key = camera.cameraKey();
    if (services_.volumes)
      for (const MountedVolume& other : services_.volumes->cards())
        if (identify(other).cameraKey() == key) ++lookAlikes;
  }
  return services_.store->planMatch(card, camera, lookAlikes);
}

void RunModel::refreshPresentCards() {
  if (!services_.volumes) return;
  std::vector<DeskCard> cards;
  for (const MountedVolume& volume : services_.volumes->cards()) {
    const CardCamera camera = identify(volume);
    const PlanMatch match = planMatch(volume, camera);
    const bool remembered =
        (match.kind == PlanMatch::Kind::known || match.kind == PlanMatch::Kind::byModel);
    DeskCard card;
    card.volume = volume;
    card.title = remembered ? match.plan.name : camera.displayName();
    card.make = camera.preset.id == CameraPreset::other().id ? "Camera" : camera.preset.make;
    card.volumeName = distinctVolumeName(volume.name, card.title);
    card.autopilot = remembered && match.plan.mode == RunMode::autopilot && camera.looksLikeCamera;
    cards.push_back(std::move(card));
  }
  set(Field::presentCards, &RunState::presentCards, std::move(cards));
}

void RunModel::resumeWaitingCopy(int attempt) {
  if (state_.stage != Stage::done || state_.catchingUp || !state_.summary) return;
  const RunSummary& summary = *state_.summary;
  if (!std::holds_alternative<RunVerdict::Partial>(summary.verdict.value)) return;
  auto among = [](const std::vector<int>& copies, int copy) {
    return std::find(copies.begin(), copies.end(), copy) != copies.end();
  };
  std::optional<Destination> source;
  for (const Destination& copy : destinations())
    if (among(summary.verifiedCopies, copy.copy)) {
      source = copy;
      break;
    }
  if (!source) return;
  loadTargets();
  std::optional<Destination> target;
  for (const Destination& copy : destinations())
    if (among(summary.waitingCopies, copy.copy)) {
      target = copy;
      break;
    }
  if (!target) return;
  // Another drive mounted at the copy's folder is not the copy.
  if (services_.inspector && services_.inspector->isMounted(target->url) &&
      onItsVolume(target->url, target->volume, mountedVolumes())) {
    catchUp(*source, *target, summary.media);
    return;
  }
  const CopyTarget& place = state_.targets[static_cast<std::size_t>(target->copy - 1)];
  if (!place.volumeUUID || !services_.volumes || !services_.volumes->volume(*place.volumeUUID))
    return;
  // The drive is back but its folder is not reachable yet: a few more tries.
  if (attempt >= resumeRetries) return;
  QPointer<RunModel> self(this);
  clock_.schedule(resumeRetrySeconds, [self, attempt] {
    if (self) self->resumeWaitingCopy(attempt + 1);
  });
}

void RunModel::recheckParity() {
  if (state_.stage != Stage::done || state_.catchingUp) return;
  const std::vector<Destination> copies = destinations();
  if (copies.size() != 2) {
    set(Field::parityFill, &RunState::parityFill, std::optional<ParityFill>{});
    return;
  }
  compareCopiesAfterRun(copies[0], copies[1]);
}

void RunModel::mirroringChanged() {
  // A plan counted what a drive held while the mirror wrote to it, or before it began: counted
  // again, it finds the mirror's files as a new run would.
  if (state_.stage == Stage::checkIn || state_.stage == Stage::plan) {
    startPlan(false);
    return;
  }
  if (state_.parityFill && driveUse().mirrorWrites(state_.parityFill->to.url)) {
    set(Field::parityFill, &RunState::parityFill, std::optional<ParityFill>{});
    return;
  }
  if (!state_.parityFill) recheckParity();
}

}  // namespace vessik::app
