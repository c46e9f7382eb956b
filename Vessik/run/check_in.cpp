// Checking a card in, switching cards, and the reset between runs.
#include <QPointer>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/notes_state.hpp"
#include "engine/backup/camera/camera_names.hpp"
#include "engine/devices/card_detection.hpp"
#include "engine/devices/phone_source.hpp"

namespace vessik::app {

namespace {
// How many seconds a check-in may stay in its stage before checkInStuck is shown.
constexpr double watchdogSeconds = 5.0;
// Used when no plan is saved for the camera; checkIn() derives both the folder layout and the
// month style from it.
const char* const newCameraPattern = "{yyyy}/{yyyy}-{mm}-{month}";
}  // namespace

// An identifier supplied by the services wins over the shared one.
CardCamera RunModel::identify(const MountedVolume& card) const {
  if (services_.identifyCamera) return services_.identifyCamera(card);
  return CardIdentifier::shared().identify(card.url, card.uuid);
}

// The volume callback is set on each call, while the targets and the assistant's warm-up are
// handled once, behind the started flag. The QPointer lets the callback outlive the model.
void RunModel::start() {
  if (services_.volumes) {
    QPointer<RunModel> self(this);
    services_.volumes->onChange = [self] {
      if (self) self->volumesChanged();
    };
  }
  if (state_.started) return;
  state_.started = true;
  loadTargets();
  if (services_.assistant) services_.assistant->warmUp();
}

// Makes card the current one and starts its plan. It refuses during carry and recount, because the
// reset would pull the state from under a running job.
void RunModel::checkIn(const MountedVolume& card, bool autopilot) {
  if (state_.stage == Stage::carry || state_.stage == Stage::recount) return;
  // The stage stays idle until the end, so the naming setters below start no plan of their own.
  resetRun();
  if (services_.assistant) services_.assistant->warmUp();
  // Spent by continueAutopilot() once the plan stands; when false, the plan waits for the user's
  // go.
  state_.thenCarry = autopilot;
  set(Field::card, &RunState::card, std::optional<MountedVolume>{card});
  const CardCamera camera = identify(card);
  set(Field::camera, &RunState::camera, std::optional<CardCamera>{camera});

  // Only a match of kind none counts as a new camera. A match that needs confirming still fills in
  // the saved name and folders, but it raises the name question and asks before copying.
  const PlanMatch match = planMatch(card, camera);
  const std::optional<SavedPlan> plan =
      match.kind == PlanMatch::Kind::none ? std::nullopt : std::optional<SavedPlan>{match.plan};
  set(Field::isNewCamera, &RunState::isNewCamera, !plan.has_value());
  setCameraName(plan ? plan->name : camera.displayName());
  if (services_.trace && services_.trace->isOn())
    services_.trace->step(DemoWorker::code, "Checked in " + card.name + ". Code matched it to " +
                                                (plan ? "a camera it remembers" : "a new camera") +
                                                ": " + state_.cameraName + ".");

  std::string prefix = plan ? plan->prefix : camera.preset.prefix;
  // Takes off a single trailing underscore: "ABC_" becomes "ABC", and "ABC__" becomes "ABC_".
  if (!prefix.empty() && prefix.back() == '_') prefix.pop_back();
  set(Field::prefix, &RunState::prefix, std::move(prefix));
  const std::string folderPattern = plan ? plan->folderPattern : newCameraPattern;
  setLayout(folderLayoutFromPattern(folderPattern));
  setMonthStyle(monthStyleFromPattern(folderPattern));

  std::map<std::string, std::string> others;
  for (const FolderCamera& other : camera.others) {
    const std::string key = other.id();
    if (others.count(key)) continue;  // one camera's folders share an id: the first name stays
    std::optional<CameraRecord> record;
    if (services_.store) record = services_.store->camera(key);
    // A name saved for the second camera wins; otherwise one is made from its model and preset.
    others[key] =
        record ? record->name : CameraNames::displayName(std::nullopt, other.model, other.preset);
  }
  setOtherNames(std::move(others));
  // Comes after the pattern's layout so that it overrides it. Fusion cards keep their folders as
  // shot even with a saved plan; a camera that keeps its names does so only while it has none, so
  // a layout saved later is respected.
  if (camera.isFusion || (camera.keepsNames && !plan)) setLayout(FolderLayout::asShot);

  const bool confirm = match.kind == PlanMatch::Kind::confirm;
  // The saved mode applies only to a certain match on a card that looks like a camera's. In the
  // other cases a remembered autopilot falls back to asking first.
  setMode(!plan || confirm || !camera.looksLikeCamera ? RunMode::askFirst : plan->mode);
  set(Field::nameQuestion, &RunState::nameQuestion,
      confirm ? std::optional<std::string>{plan->name} : std::nullopt);
  set(Field::nameFromModel, &RunState::nameFromModel, match.kind == PlanMatch::Kind::byModel);
  // rememberPlan() compares the final name with this one to find out whether the camera was
  // renamed; empty for a new camera, which has no older name to follow.
  state_.startingName = plan ? std::optional<std::string>{plan->name} : std::nullopt;
  setRemember(true);

  loadCheckInTargets();
  refreshPresentCards();
  askCameraNameIfNew(card, camera);

  setStage(Stage::checkIn);
  // The start time also identifies this check-in: the watchdog carries a copy, and watchCheckIn()
  // ignores it when a later check-in has replaced the value.
  state_.checkInStarted = clock_.now();
  set(Field::checkInStuck, &RunState::checkInStuck, false);
  QPointer<RunModel> self(this);
  clock_.schedule(watchdogSeconds, [self, started = state_.checkInStarted] {
    if (self) self->watchCheckIn(started);
  });
  set(Field::jumpTrigger, &RunState::jumpTrigger, state_.jumpTrigger + 1);
  // The plan is started before the plan stage is scheduled, because continueAutopilot() looks for
  // its report as soon as that stage opens.
  startPlan(true);
  enterPlanStage();
  scanFirstCopy();
}

// Looks the volume up by its path among the cards present now and checks in that entry, so a card
// that has left does nothing. Choosing the current card again does not reset its run, and a switch
// by hand does not ask for autopilot.
void RunModel::switchCard(const MountedVolume& volume) {
  if (state_.stage == Stage::carry || state_.stage == Stage::recount || !services_.volumes) return;
  for (const MountedVolume& card : services_.volumes->cards()) {
    if (card.url != volume.url) continue;
    if (state_.card && state_.card->url == volume.url) return;
    checkIn(card, false);
    return;
  }
}

// Order on the desk, lowest first: 0 for autopilot cards, 1 for cards with new files or no count
// yet, 2 for cards with nothing new, 3 for finished ones. Done is tested first, so a finished
// autopilot card ranks 3, not 0.
int RunModel::deskRank(const DeskCard& card) const {
  const std::string key = card.volume.url.string();
  if (services_.shelf && services_.shelf->done().count(key)) return 3;
  if (card.autopilot) return 0;
  std::optional<int> count;
  if (services_.shelf) {
    auto it = services_.shelf->newCounts().find(key);
    if (it != services_.shelf->newCounts().end()) count = it->second;
  }
  // A missing count is not taken as zero: 12 new files or an unknown number give 1, and only a
  // known 0 gives 2.
  return count && *count == 0 ? 2 : 1;
}

std::vector<DeskCard> RunModel::otherCards() const {
  std::vector<DeskCard> cards;
  for (const DeskCard& card : state_.presentCards)
    if (!state_.card || card.volume.url != state_.card->url) cards.push_back(card);
  // The stable sort keeps the order of presentCards among equals: ranks 1, 3, 0, 1 become 0, 1, 1,
  // 3, with the two 1s as they stood.
  std::stable_sort(cards.begin(), cards.end(), [this](const DeskCard& a, const DeskCard& b) {
    return deskRank(a) < deskRank(b);
  });
  return cards;
}

// Finished cards sort last, so this is the best-ranked card still to do, or nothing when all are
// done. Without a shelf no card counts as done, and the first one is returned.
std::optional<DeskCard> RunModel::nextCard() const {
  for (const DeskCard& card : otherCards())
    if (!services_.shelf || !services_.shelf->done().count(card.volume.url.string())) return card;
  return std::nullopt;
}

void RunModel::watchCheckIn(Date started) {
  if (state_.stage == Stage::checkIn && state_.checkInStarted == started)
    set(Field::checkInStuck, &RunState::checkInStuck, true);
}

// Returns the model to idle with no card. Work of the old run is cancelled or cut off first, and
// then its fields are cleared, so that a late answer does not land in the next run.
void RunModel::resetRun() {
  // Raised first: actions and counts that noted the old number, such as those from carryLater()
  // and countAgainBesideCarry(), see the difference and drop out.
  ++state_.checkIns;
  if (state_.autopilotOffered) declineAutopilot();
  // The phone is told before the model lets go of it, because a background scan may still share
  // the source and would otherwise not learn that it is gone.
  if (auto* phone = dynamic_cast<PhoneSource*>(state_.phone.get())) phone->setUnplugged();
  if (state_.phone) setPhone(nullptr);
  set(Field::phoneName, &RunState::phoneName, std::optional<std::string>{});
  set(Field::phoneNeedsTrust, &RunState::phoneNeedsTrust, false);
  set(Field::phoneLocked, &RunState::phoneLocked, false);
  set(Field::readingPhone, &RunState::readingPhone, false);
  cancelPlaces();  // the places being read belong to the old run
  set(Field::phonePlaces, &RunState::phonePlaces, std::optional<PhonePlaces>{});
  set(Field::phonePlacesReady, &RunState::phonePlacesReady, false);
  state_.fillingParity = false;
  // A plan that was reading its stream ends now, as if its stream had ended.
  const bool planRunning = planStream_.has_value();
  cancelPlan();
  if (planRunning) planEnded(state_.planGeneration, nullptr);
  setStage(Stage::idle);
  set(Field::card, &RunState::card, std::optional<MountedVolume>{});
  set(Field::camera, &RunState::camera, std::optional<CardCamera>{});
  set(Field::snapshot, &RunState::snapshot, std::optional<CardSnapshotEvent>{});
  set(Field::inventory, &RunState::inventory, std::optional<InventoryEvent>{});
  set(Field::preflight, &RunState::preflight, std::optional<PreflightEvent>{});
  set(Field::report, &RunState::report, std::optional<PlanReport>{});
  set(Field::summary, &RunState::summary, std::optional<RunSummary>{});
  set(Field::blockedError, &RunState::blockedError, std::optional<RunProblem>{});
  set(Field::ejected, &RunState::ejected, false);
  set(Field::archive, &RunState::archive, std::optional<ArchiveNote>{});
  // Lets the next card's archive scan suggest a layout again.
  state_.archiveLayoutApplied = false;
  set(Field::secondCopySuggested, &RunState::secondCopySuggested, false);
  set(Field::shareVessikOffered, &RunState::shareVessikOffered, false);
  setShootTag("");
  set(Field::otherNames, &RunState::otherNames, std::map<std::string, std::string>{});
  set(Field::planChat, &RunState::planChat, std::vector<PlanChatLine>{});
  set(Field::notchClosedStep, &RunState::notchClosedStep, std::optional<std::string>{});
  set(Field::suggestedOption, &RunState::suggestedOption, std::optional<int>{});
  set(Field::cameraNameSuggestion, &RunState::cameraNameSuggestion, std::optional<std::string>{});
  set(Field::cameraNameAnswered, &RunState::cameraNameAnswered, false);
  set(Field::allowLowSpaceOnThisMac, &RunState::allowLowSpaceOnThisMac, false);
  set(Field::nameQuestion, &RunState::nameQuestion, std::optional<std::string>{});
  set(Field::fallbackDate, &RunState::fallbackDate, std::optional<Date>{});
  set(Field::useFileDates, &RunState::useFileDates, false);
  set(Field::clockDate, &RunState::clockDate, std::optional<Date>{});
  set(Field::keepsClockDates, &RunState::keepsClockDates, false);
  set(Field::nameFromModel, &RunState::nameFromModel, false);
  clearAdvice();
  resetRunCounters();
}

// Clears what one copy run collects. resetRun() uses it for a new card and carry() for a new
// attempt on the same card, so the card, the camera, the report and the plan's choices must not be
// cleared here.
void RunModel::resetRunCounters() {
  set(Field::checked, &RunState::checked, std::map<int, int>{});
  set(Field::retries, &RunState::retries, std::map<int, RetryEvent>{});
  set(Field::failed, &RunState::failed, std::map<int, std::string>{});
  set(Field::lost, &RunState::lost, std::set<int>{});
  set(Field::progress, &RunState::progress, std::optional<ProgressEvent>{});
  state_.pace = CarryPace{clock_.now(), {}, 0};
  set(Field::paused, &RunState::paused, false);
  set(Field::cardCheck, &RunState::cardCheck, std::optional<CardCheckEvent>{});
  set(Field::catchingUp, &RunState::catchingUp, std::optional<int>{});
  set(Field::newFiles, &RunState::newFiles, std::map<int, FileList>{});
  set(Field::keptFiles, &RunState::keptFiles, std::map<int, FileList>{});
  cancelReview();
  if (state_.notesJob) setNotesJob(nullptr);
  set(Field::parityFill, &RunState::parityFill, std::optional<ParityFill>{});
  set(Field::lastChecked, &RunState::lastChecked, std::optional<LastChecked>{});
  set(Field::ticketImages, &RunState::ticketImages, std::vector<std::filesystem::path>{});
  set(Field::shareRunVideo, &RunState::shareRunVideo, std::optional<std::filesystem::path>{});
  set(Field::shareRunToken, &RunState::shareRunToken, state_.shareRunToken + 1);
  shareVideoJob_.reset();  // its clip would be dropped
}

// The archive is looked at only while no copies have been saved, when the first target is still a
// suggestion. Without a target or a source, an earlier note is cleared.
void RunModel::scanFirstCopy() {
  const bool saved = services_.store && !services_.store->history().copies.empty();
  if (saved || state_.targets.empty() || (!state_.card && !state_.phone)) {
    set(Field::archive, &RunState::archive, std::optional<ArchiveNote>{});
    return;
  }
  const CopyTarget& first = state_.targets.front();
  readArchive(Destination{1, first.label, first.url});
}

// Looks for an existing archive at destination and, for a new camera, adopts its folder layout.
// The card and phone are copied now, so the worker does not read state_ and the answer can be
// matched to the run that asked.
void RunModel::readArchive(Destination destination) {
  if (!services_.jobs) return;
  std::shared_ptr<EngineJobs> jobs = services_.jobs;
  const std::optional<MountedVolume> card = state_.card;
  const std::shared_ptr<MediaSource> phone = state_.phone;
  // The scan may read a whole drive: it runs on a thread of its own and reports back here through
  // the model's relay, so only while the model lives.
  runCounted(relay_, {}, [relay = relay_, self = this, jobs, destination, card, phone] {
    std::optional<ArchiveScan> scan;
    try {
      scan = jobs->scanArchive(destination);
    } catch (...) {
      // An unreadable folder holds no archive to speak of.
    }
    relay->post([self, destination, card, phone, scan] {
      RunState const& s = self->state_;
      // The path alone is not enough: another card can mount at the same place, and then its uuid
      // differs. The answer is also dropped when the phone or the first target has changed since
      // the scan began.
      const bool sameCard = (!s.card && !card) || (s.card && card && s.card->url == card->url &&
                                                   s.card->uuid == card->uuid);
      if (!sameCard || s.phone != phone || s.targets.empty() ||
          s.targets.front().url != destination.url)
        return;
      // A failed scan clears the note and leaves the layout as it is.
      if (!scan) {
        self->set(Field::archive, &RunState::archive, std::optional<ArchiveNote>{});
        return;
      }
      self->set(Field::archive, &RunState::archive,
                std::optional<ArchiveNote>{ArchiveNote{destination.label, *scan}});
      const bool fusion = s.camera && s.camera->isFusion;
      // A remembered camera keeps its saved layout and a Fusion card stays as shot. The flag
      // limits the rest to one change, so a second scan does not undo a layout picked since.
      if (!s.isNewCamera || s.archiveLayoutApplied || fusion) return;
      std::optional<FolderLayout> layout;
      switch (scan->layout) {
        case ArchiveScan::Layout::byMonth:
          layout = FolderLayout::month;
          break;
        case ArchiveScan::Layout::byDay:
          layout = FolderLayout::day;
          break;
        case ArchiveScan::Layout::byCamera:
          layout = FolderLayout::custom;
          break;
        // An archive with no recognised order leaves layout empty, so the present choice stands
        // and a later scan may still apply one.
        case ArchiveScan::Layout::other:
          break;
      }
      if (!layout) return;
      self->state_.archiveLayoutApplied = true;
      self->setLayout(*layout);
    });
  });
}

}  // namespace vessik::app
