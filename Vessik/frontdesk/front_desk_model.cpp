/*
 * Keeps the state of the front desk: the cards waiting as guests, what is new on each, the phone,
 * the two saved copies and the gap between them. A change of volumes or a shown screen reconciles
 * the guests; checkIn() then adds or replaces a guest and starts a count, whose result may hand
 * the card to the run through onCheckIn. Gaps between the copies are found in the background and
 * closed by a fill or by the mirror, after which finished cards have their results raised. State
 * lives on the GUI thread, and slow work comes back through the relay or the event pump.
 */
#include "Vessik/frontdesk/front_desk_model.hpp"

#include <QJsonDocument>
#include <QVariantMap>
#include <algorithm>
#include <tuple>

#include "Vessik/deskwords/desk_copies.hpp"
#include "Vessik/deskwords/front_desk_lines.hpp"
#include "Vessik/deskwords/guest_rules.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/frontdesk/guest_list.hpp"
#include "Vessik/mirror/mirror_model.hpp"
#include "Vessik/mirrorwords/sheet_words.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/verdict_line.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/run/write_refusal.hpp"
#include "engine/core/log.hpp"
#include "engine/devices/card_detection.hpp"

namespace vessik::app {

namespace {

// The mount path as text is the key that joins a guest, its result on the shelf and its trace
// entry, so the same form has to be used for all three.
std::string volumePath(const MountedVolume& volume) { return volume.url.string(); }

/// How a fill that threw ended: a drive that went (the copy's, or the one it copied from), or
/// unfinished with the copy's refusal when the system gave one.
std::pair<FillEnding, std::optional<CopyRefusal>> fillStopOf(const std::exception_ptr& error,
                                                             int copy) {
  // EngineError is caught ahead of std::exception so that a lost drive is told apart from other
  // failures. Just the unfinished endings carry a refusal; a drive that went needs no further
  // reason.
  try {
    std::rethrow_exception(error);
  } catch (const EngineError& e) {
    if (e.kind() == EngineError::Case::noDestinations) return {FillEnding::copyWent, {}};
    if (e.kind() == EngineError::Case::sourceMissing) return {FillEnding::sourceWent, {}};
    return {FillEnding::unfinished, refusalOf(copy, e)};
  } catch (const std::exception& e) {
    return {FillEnding::unfinished, refusalOf(copy, e)};
  } catch (...) {
    return {FillEnding::unfinished, {}};
  }
}

// An empty optional becomes an invalid QVariant, which QML sees as undefined, so a missing text
// can be told from an empty one.
QVariant optionalText(const std::optional<std::string>& text) {
  return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

}  // namespace

FrontDeskModel::Services FrontDeskModel::Services::ofThisComputer(VolumeWatcher& volumes,
                                                                  RunStore& store,
                                                                  SetupStore& setup,
                                                                  CardShelf& shelf) {
  // The clock, sleep, background, bell, camera and this-computer services are not set here. The
  // constructor supplies the first three when they are empty, and the code that uses the others
  // tests them or falls back.
  Services services;
  services.volumes = &volumes;
  services.store = &store;
  services.setup = &setup;
  services.shelf = &shelf;
  services.trace = &DemoTrace::shared();
  services.jobs = EngineJobs::ofThisComputer();
  services.desktop = Desktop::ofThisComputer();
  services.notes = &NotesWorker::shared();
  return services;
}

FrontDeskModel::FrontDeskModel(VolumeWatcher& volumes, RunStore& store, SetupStore& setup,
                               CardShelf& shelf, QObject* parent)
    : FrontDeskModel(Services::ofThisComputer(volumes, store, setup, shelf), parent) {}

FrontDeskModel::FrontDeskModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : Clock::system()),
      ownSleep_(services_.sleep ? nullptr : std::make_unique<SleepAssertion>()),
      sleep_(services_.sleep ? services_.sleep : ownSleep_.get()),
      pump_(std::make_unique<EngineEventPump>()),
      relay_(std::make_shared<GuiRelay>(this)),
      guestList_(new GuestList(this)) {
  assertGuiThread();
  if (!services_.background) services_.background = threadPool();
  if (services_.store) {
    connect(services_.store, &RunStore::historyChanged, this, &FrontDeskModel::copiesChanged);
    connect(services_.store, &RunStore::historyChanged, this, &FrontDeskModel::runsChanged);
  }
  if (services_.setup)
    connect(services_.setup, &SetupStore::setupChanged, this, &FrontDeskModel::lookChanged);
  if (services_.notes)
    connect(services_.notes, &NotesWorker::statusChanged, this,
            &FrontDeskModel::notesStatusChanged);
  // This connection just redraws the copies' figures, such as free space. Arrivals and departures
  // of cards come through the watcher's onChange callback, which start() installs.
  if (services_.volumes)
    connect(services_.volumes, &VolumeWatcher::volumesChanged, this,
            &FrontDeskModel::copiesChanged);
}

FrontDeskModel::~FrontDeskModel() {
  // Answers still on their way are dropped; timed steps never run; a fill is asked to stop (its
  // engine's thread belongs to the jobs, which wait for it).
  relay_->detach();
  for (Clock::Ticket ticket : tickets_) clock_.cancel(ticket);
  if (fillControl_) fillControl_->stop();
  if (services_.volumes && services_.volumes->onChange) services_.volumes->onChange = nullptr;
}

// Stores the value before announcing it, so an observer that reads the field back sees the new
// one. An equal value is neither stored nor announced, which lets callers assign freely without
// needless updates in QML.
template <class T>
bool FrontDeskModel::assign(T& field, T value, void (FrontDeskModel::*signal)()) {
  if (field == value) return false;
  field = std::move(value);
  Q_EMIT(this->*signal)();
  return true;
}

// Has to follow every edit of guests_, since the list model holds its own ordered copy. The model
// is synced before the signal, so an observer of guestsChanged finds both in step.
void FrontDeskModel::guestsEdited() {
  guestList_->sync(orderedGuests());
  Q_EMIT guestsChanged();
}

void FrontDeskModel::after(double seconds, std::function<void()> action) {
  // The step needs its own ticket, which is known only once schedule() returns, so the two share
  // it on the heap. This relies on schedule() returning before the step runs. A step removes its
  // ticket before acting, which leaves in tickets_ just those the destructor still has to cancel.
  auto ticket = std::make_shared<Clock::Ticket>(0);
  *ticket = clock_.schedule(seconds, [this, ticket, action = std::move(action)] {
    tickets_.erase(*ticket);
    action();
  });
  tickets_.insert(*ticket);
}

// --- Start and volumes ---

std::vector<std::string> FrontDeskModel::driveIdentities() const {
  // Each volume becomes one text of path, uuid, name and flags, for example "/Volumes/A", "1234",
  // "A" and "card" on four lines. Free space is left out on purpose, because volumesChanged()
  // compares these lists to decide whether the drives themselves changed.
  std::vector<std::string> drives;
  if (services_.volumes)
    for (const MountedVolume& volume : services_.volumes->volumes())
      drives.push_back(volume.url.string() + "\n" + volume.uuid.value_or("") + "\n" + volume.name +
                       (volume.isReadOnly ? "\nread-only" : "") + (volume.isCard ? "\ncard" : ""));
  return drives;
}

// The first call plays the opening and leaves the check-ins to it. Later calls, when the screen is
// shown again, skip the opening and bring guests, results, copies and lines up to date at once.
// The drives are noted before the handler goes in, so a refresh that finds the same ones does not
// count as a change.
void FrontDeskModel::start() {
  if (!drivesSeen_) drivesSeen_ = driveIdentities();
  if (services_.volumes) {
    // The watcher may call back after the desk is gone; the guarded pointer then reads as null and
    // the call does nothing.
    QPointer<FrontDeskModel> self(this);
    services_.volumes->onChange = [self] {
      if (self) self->volumesChanged();
    };
    services_.volumes->refresh();
  }
  if (!started_) {
    assign(started_, true, &FrontDeskModel::startedChanged);
    beginOpening();
    return;
  }
  if (services_.volumes) services_.volumes->refresh();
  // Guests are reconciled without the jump, as cards found on return to the screen did not arrive
  // before the user's eyes.
  reconcileGuests(false);
  syncDone();
  assign(copiesVisible_, true, &FrontDeskModel::copiesVisibleChanged);
  drivesChanged();
  checkOutOfStep();
  assign(asleep_, guests_.empty() && !phone_, &FrontDeskModel::asleepChanged);
  refreshLine();
  // A card counted while a run held the screen has missed its hand-off: the first one waiting
  // goes now.
  std::optional<std::string> handedOff;
  for (const Guest& guest : orderedGuests()) {
    // Takes the first card in display order that is on autopilot, counted and not done. Just that
    // one goes, because the run takes one card at a time.
    if (!guest.autopilot || guest.done || guest.counting) continue;
    handedOff = guest.id();
    if (onCheckIn) onCheckIn(guest.volume, true);
    break;
  }
  // A run that ended without a result (stopped, failed, cut short) may have placed files on the
  // copies, or left them to its journal: a card without a result is counted again against what
  // the copies hold now, as the run's own plan counts it.
  std::vector<MountedVolume> recount;
  for (const Guest& guest : guests_)
    if (!guest.done && !guest.counting && guest.id() != handedOff) recount.push_back(guest.volume);
  // The volumes were gathered first because checkIn() edits guests_. The card just handed off is
  // left out, since counting it again could end in a second hand-off from applyCount().
  for (const MountedVolume& volume : recount) checkIn(volume);
  if (!recount.empty()) refreshLine();
}

void FrontDeskModel::volumesChanged() {
  // A listing that differs only in free space (a fill, a mirror or a run wrote to a drive) is no
  // change of drives: the figures show it (copiesChanged), nothing else moves.
  std::vector<std::string> drives = driveIdentities();
  if (drivesSeen_ && *drivesSeen_ == drives) return;
  drivesSeen_ = std::move(drives);
  if (services_.shelf && services_.volumes) services_.shelf->prune(services_.volumes->cards());
  // A real change of drives makes each promised fill eligible again, so a copy that was unplugged
  // halfway gets another try when it returns.
  promisesTried_.clear();
  drivesChanged();
  checkOutOfStep();
  if (!started_ || scanning_) return;
  std::set<std::string> before;
  for (const Guest& guest : guests_) before.insert(guest.id());
  reconcileGuests(true);
  bool arrived = false;
  for (const Guest& guest : guests_) arrived = arrived || !before.count(guest.id());
  if (!arrived && guests_.empty() && !phone_) assign(asleep_, true, &FrontDeskModel::asleepChanged);
  refreshLine();
}

// Drops guests whose card is no longer mounted, then checks in mounted cards that have no guest.
// Cards already known keep their guest and are not counted again. With announce set, each new card
// also wakes the mascot and makes it jump.
void FrontDeskModel::reconcileGuests(bool announce) {
  const std::vector<MountedVolume> cards =
      services_.volumes ? services_.volumes->cards() : std::vector<MountedVolume>{};
  std::set<std::string> mounted;
  for (const MountedVolume& card : cards) mounted.insert(volumePath(card));
  std::erase_if(guests_, [&](const Guest& guest) { return !mounted.count(guest.id()); });
  guestsEdited();
  for (const MountedVolume& card : cards) {
    const bool known = std::any_of(guests_.begin(), guests_.end(), [&](const Guest& guest) {
      return guest.id() == volumePath(card);
    });
    if (known) continue;
    if (announce) {
      assign(asleep_, false, &FrontDeskModel::asleepChanged);
      // The trigger is a running number and not a flag, so two arrivals in a row are two changes
      // and the view can react to both.
      ++jumpTrigger_;
      Q_EMIT jumpTriggerChanged();
    }
    checkIn(card);
  }
}

void FrontDeskModel::syncDone() {
  // Walks by index because guestsEdited() and checkIn() reach code that may alter guests_, which
  // would break an iterator. The count is fixed at the start so guests added meanwhile are not
  // visited, and the second bound covers a list that shrank. A guest whose result has left the
  // shelf is counted again.
  const std::size_t count = guests_.size();
  for (std::size_t i = 0; i < count && i < guests_.size(); ++i) {
    std::optional<DeskDone> done = shelfDone(guests_[i].id());
    if (done == guests_[i].done) continue;
    guests_[i].done = done;
    guestsEdited();
    if (!done) checkIn(guests_[i].volume);
  }
}

std::optional<DeskDone> FrontDeskModel::shelfDone(const std::string& path) const {
  if (!services_.shelf) return std::nullopt;
  const auto& done = services_.shelf->done();
  auto it = done.find(path);
  if (it == done.end()) return std::nullopt;
  return DeskDone{it->second.verdict, it->second.at, it->second.copies};
}

void FrontDeskModel::eject(const std::filesystem::path& card) {
  std::shared_ptr<Desktop> desktop = services_.desktop;
  if (!desktop) return;
  // The job holds its own share of the desktop and the relay, so both last until it ends. The
  // model itself is touched only in the posted action, which no longer runs once the destructor
  // has detached the relay.
  runCounted(relay_, services_.background, [desktop, card, relay = relay_, this] {
    const std::optional<std::string> why = desktop->eject(card);
    if (!why) return;  // the unmount reaches volumesChanged, which lets the guest go
    logLine("couldn't eject " + card.string() + ": " + *why);
    relay->post([this] { setLines(line_, ejectFailedSentence); });
  });
}

// --- Opening and bell ---

void FrontDeskModel::beginOpening() {
  // Each opening takes a new generation number, and its timed steps stop when theirs is no longer
  // current. If the bell rings during opening 1, the number becomes 2, and the steps still due
  // from opening 1 return without doing anything.
  const int ticket = ++generation_;
  assign(asleep_, true, &FrontDeskModel::asleepChanged);
  assign(scanning_, true, &FrontDeskModel::scanningChanged);
  assign(copiesVisible_, false, &FrontDeskModel::copiesVisibleChanged);
  guests_.clear();
  guestsEdited();
  setLines("", "");
  after(wakeSeconds, [this, ticket] {
    if (ticket != generation_) return;
    assign(asleep_, false, &FrontDeskModel::asleepChanged);
    ++jumpTrigger_;
    Q_EMIT jumpTriggerChanged();
    setLines(greetingAt(clock_.now()) + ". Checking the lobby.", "Counting what's new.");
    std::vector<MountedVolume> cards;
    if (services_.volumes) {
      services_.volumes->refresh();
      cards = services_.volumes->cards();
    }
    openingStep(ticket, std::move(cards), 0);
  });
}

void FrontDeskModel::openingStep(int ticket, std::vector<MountedVolume> cards, std::size_t next) {
  // Checks in one card per step, so the guests appear one after another. The step past the last
  // card closes the opening: with two cards, steps 0 and 1 check them in and step 2 shows the
  // copies. The cards are carried from step to step, so the opening works on the listing taken
  // when the mascot woke.
  after(cardSeconds, [this, ticket, cards = std::move(cards), next]() mutable {
    if (ticket != generation_) return;
    if (next < cards.size()) {
      checkIn(cards[next]);
      openingStep(ticket, std::move(cards), next + 1);
      return;
    }
    assign(copiesVisible_, true, &FrontDeskModel::copiesVisibleChanged);
    // Has to be cleared before refreshLine(), which leaves the greeting alone for as long as the
    // opening is scanning.
    assign(scanning_, false, &FrontDeskModel::scanningChanged);
    checkOutOfStep();
    refreshLine();
    if (!cards.empty()) return;
    after(sleepAgainSeconds, [this, ticket] {
      if (ticket == generation_ && !phone_) assign(asleep_, true, &FrontDeskModel::asleepChanged);
    });
  });
}

void FrontDeskModel::ringBell() {
  if (services_.bell) services_.bell->ring(false, 1);
  ++bellTrigger_;
  Q_EMIT bellTriggerChanged();
  assign(dinging_, true, &FrontDeskModel::dingingChanged);
  after(dingSeconds, [this] { assign(dinging_, false, &FrontDeskModel::dingingChanged); });
  // Marks the desk as started, so that a later start() does not play a second opening over this
  // one.
  assign(started_, true, &FrontDeskModel::startedChanged);
  beginOpening();
}

// --- Guests ---

CardCamera FrontDeskModel::identify(const MountedVolume& volume) const {
  if (services_.identifyCamera) return services_.identifyCamera(volume);
  return CardIdentifier::shared().identify(volume.url, volume.uuid);
}

void FrontDeskModel::checkIn(const MountedVolume& volume) {
  const CardCamera camera = identify(volume);
  const PlanMatch match = planMatch(volume, camera);
  Guest guest = guestFor(volume, camera, match, shelfDone(volumePath(volume)));
  // A card that already has a guest is replaced in place, so checking it in again recounts it
  // without making a duplicate. The guest is shown right away, and the figures follow when the
  // count ends.
  auto same = std::find_if(guests_.begin(), guests_.end(),
                           [&](const Guest& other) { return other.id() == guest.id(); });
  if (same != guests_.end())
    *same = guest;
  else
    guests_.push_back(guest);
  guestsEdited();
  countNew(volume, camera, matchedPlan(match));
}

// A camera with a body key identifies itself, so the store is told of one candidate. Without such
// a key, the mounted cards with the same camera key are counted, this one included when it is
// mounted: two cards from like cameras give 2, which tells the store that the match is not unique.
PlanMatch FrontDeskModel::planMatch(const MountedVolume& volume, const CardCamera& camera) const {
  if (!services_.store) return PlanMatch::fresh();
  int lookAlikes = 1;
  if (!camera.bodyKey()) {
    lookAlikes = 0;
    const std::string key = camera.cameraKey();
    if (services_.volumes)
      for (const MountedVolume& other : services_.volumes->cards())
        if (identify(other).cameraKey() == key) ++lookAlikes;
  }
  return services_.store->planMatch(volume, camera, lookAlikes);
}

std::vector<FrontDeskModel::Guest> FrontDeskModel::orderedGuests() const {
  return app::orderedGuests(guests_);
}

std::optional<std::string> FrontDeskModel::primaryGuest() const {
  return app::primaryGuest(guests_);
}

void FrontDeskModel::handOff(const QString& path) {
  for (const Guest& guest : guests_) {
    if (guest.id() != path.toStdString()) continue;
    if (onCheckIn) onCheckIn(guest.volume, false);
    return;
  }
}

// --- Counting ---

void FrontDeskModel::countNew(const MountedVolume& volume, const CardCamera& camera,
                              const std::optional<SavedPlan>& plan) {
  const std::vector<Destination> destinations = defaultDestinations();
  // Counting what is new means planning a run against the default copies, so the figure depends on
  // which copies are saved. That is why a change of copies has to count the unfinished cards
  // again.
  RunRequest request(volume.url, destinations, static_cast<int>(destinations.size()),
                     countProfile(camera, plan), RunRequest::newJobId(), chunkSize, "");
  const std::string path = volumePath(volume);
  if (services_.trace && services_.trace->isOn())
    services_.trace->begin("lobby." + path, DemoWorker::code,
                           volume.name + " mounted. Code reads its folders (" +
                               camera.displayName() + ") and counts what's new.");
  if (!services_.jobs) return;
  // The event handler fills this slot and the finish handler reads it, both after countNew() has
  // returned, so it lives on the heap. It stays empty when no plan event came.
  auto report = std::make_shared<std::optional<PlanReport>>();
  ++countsRunning_;
  pump_->watch(
      services_.jobs->count(request, pump_->waker()),
      [report](const EngineEvent& event) {
        if (event.kind() == EngineEvent::Kind::plan) *report = event.get<EngineEvent::Kind::plan>();
        return true;
      },
      [this, report, path, volume](std::exception_ptr error) {
        --countsRunning_;
        // A plan that failed has one outcome whatever the reason: no counts.
        applyCount(path, error ? std::nullopt : *report, volume);
      });
}

std::vector<Destination> FrontDeskModel::defaultDestinations() const {
  const std::vector<MountedVolume> drives =
      services_.volumes ? services_.volumes->drives() : std::vector<MountedVolume>{};
  return app::defaultDestinations(
      savedTargets(), drives,
      services_.thisComputer ? services_.thisComputer() : CopyTarget::thisComputer());
}

// Brings the result of a count back to its guest, which may have left in the meantime. The guest
// is looked up by path and not kept from the start of the count, because guests_ can be rebuilt
// while the engine works.
void FrontDeskModel::applyCount(const std::string& path, const std::optional<PlanReport>& report,
                                const MountedVolume& volume) {
  if (services_.trace)
    services_.trace->finish("lobby." + path, DemoWorker::code,
                            report ? countNote(*report, volume) : countFailedNote(volume));
  auto guest =
      std::find_if(guests_.begin(), guests_.end(), [&](const Guest& g) { return g.id() == path; });
  if (guest == guests_.end()) return;  // the card left while it was counted
  guest->counting = false;
  // A card whose last recorded run still describes it becomes done again instead of waiting with a
  // count. keptResult() puts that result on the shelf, which is where the next line reads it from.
  const bool kept = report && !guest->done && keptResult(volume, *report);
  if (kept) guest->done = shelfDone(path);
  guestsEdited();
  if (report) {
    guest->newCount = report->wouldCopy;
    guest->alreadySafe = report->alreadySafe;
    guestsEdited();
  }
  if (services_.shelf && !kept)
    services_.shelf->setNewCount(report ? std::optional<int>{report->wouldCopy} : std::nullopt,
                                 volume.url);
  // Found again: setNewCount may have reached observers that changed the guests.
  guest =
      std::find_if(guests_.begin(), guests_.end(), [&](const Guest& g) { return g.id() == path; });
  // A failed count does not hold an autopilot card back: without a report the guest is still no
  // longer counting and not done, so it goes to the run. A card with a kept result is done and
  // stays.
  if (guest != guests_.end() && guest->autopilot && !guest->done && !guest->counting && onCheckIn)
    onCheckIn(volume, true);
  refreshLine();
}

// --- Lines ---

void FrontDeskModel::setLines(std::string line, std::string sub) {
  // Both are stored before either is announced, so no observer sees half of a change.
  const bool lineMoved = line != line_, subMoved = sub != sub_;
  line_ = std::move(line);
  sub_ = std::move(sub);
  if (lineMoved) Q_EMIT lineChanged();
  if (subMoved) Q_EMIT subChanged();
}

void FrontDeskModel::refreshLine() {
  if (scanning_) return;
  DeskLines lines = deskLines(guests_, phone_, greetingAt(clock_.now()));
  setLines(std::move(lines.line), std::move(lines.sub));
}

void FrontDeskModel::setPhone(std::optional<PhoneGuest> phone) {
  if (phone == phone_) return;
  // Equal values returned above, so an empty phone_ here means that the new value holds a phone. A
  // phone that merely changed, for example from untrusted to trusted, neither wakes the mascot nor
  // makes it jump.
  const bool arrived = !phone_;
  phone_ = std::move(phone);
  Q_EMIT phoneChanged();
  Q_EMIT guestsChanged();  // the arrivals count the phone
  if (arrived) {
    assign(asleep_, false, &FrontDeskModel::asleepChanged);
    ++jumpTrigger_;
    Q_EMIT jumpTriggerChanged();
  } else if (!phone_ && guests_.empty()) {
    assign(asleep_, true, &FrontDeskModel::asleepChanged);
  }
  refreshLine();
}

std::optional<std::string> FrontDeskModel::arrivalsLabel() const {
  return app::arrivalsLabel(guests_.size(), phone_.has_value());
}

std::optional<std::string> FrontDeskModel::drivesSentence() const {
  const bool saved = services_.store && !services_.store->history().copies.empty();
  const std::vector<MountedVolume> drives =
      services_.volumes ? services_.volumes->drives() : std::vector<MountedVolume>{};
  return app::drivesSentence(saved, drives);
}

// --- Copies ---

std::vector<CopyTarget> FrontDeskModel::savedTargets() const {
  std::vector<CopyTarget> targets;
  if (!services_.store) return targets;
  const std::vector<MountedVolume> none;
  const std::vector<MountedVolume>& volumes =
      services_.volumes ? services_.volumes->volumes() : none;
  const std::vector<std::filesystem::path> roots =
      (services_.volumes ? services_.volumes->mountRoots() : MountRoots::system()).roots();
  for (const SavedCopy& copy : services_.store->history().copies)
    targets.push_back(savedCopyTarget(copy, volumes, roots));
  return targets;
}

std::vector<CopyRow> FrontDeskModel::copyRows() const {
  if (!services_.volumes) return app::copyRows(savedTargets(), {}, {});
  return app::copyRows(savedTargets(), services_.volumes->volumes(), services_.volumes->drives());
}

std::vector<SpareDrive> FrontDeskModel::spareDrives() const {
  if (!services_.volumes) return {};
  return app::spareDrives(savedTargets(), services_.volumes->volumes(),
                          services_.volumes->drives());
}

std::optional<std::pair<Destination, Destination>> FrontDeskModel::savedDestinations() const {
  if (!services_.volumes) return app::savedDestinations(savedTargets(), {});
  return app::savedDestinations(savedTargets(), services_.volumes->volumes());
}

// Two saved copies are the limit, and a third drive is ignored. After the change refresh()
// recounts the cards, since what is new depends on what the copies hold, and compares the copies
// again.
void FrontDeskModel::addCopy(const MountedVolume& drive) {
  if (!services_.store || services_.store->history().copies.size() >= 2) return;
  RunHistory history = services_.store->history();
  history.copies.push_back(savedCopyOf(drive));
  services_.store->setHistory(history);
  refresh();
}

void FrontDeskModel::replaceCopy(int index, const MountedVolume& drive) {
  if (!services_.store || index < 0 ||
      static_cast<std::size_t>(index) >= services_.store->history().copies.size())
    return;
  RunHistory history = services_.store->history();
  history.copies[static_cast<std::size_t>(index)] = savedCopyOf(drive);
  services_.store->setHistory(history);
  refresh();
}

// QML names a drive by its path. A drive unplugged since the list was drawn matches no volume, and
// the action that asked for it then does nothing.
std::optional<MountedVolume> FrontDeskModel::mountedAt(const QString& path) const {
  if (!services_.volumes) return std::nullopt;
  for (const MountedVolume& volume : services_.volumes->volumes())
    if (volume.url == std::filesystem::path(path.toStdString())) return volume;
  return std::nullopt;
}

void FrontDeskModel::addCopy(const QString& drive) {
  if (auto volume = mountedAt(drive)) addCopy(*volume);
}

void FrontDeskModel::replaceCopy(int index, const QString& drive) {
  if (auto volume = mountedAt(drive)) replaceCopy(index, *volume);
}

void FrontDeskModel::refresh() {
  // Collected before any check-in because checkIn() writes to guests_, which must not change under
  // the loop. Finished cards are left out, as their result stands.
  std::vector<MountedVolume> unfinished;
  for (const Guest& guest : guests_)
    if (!guest.done) unfinished.push_back(guest.volume);
  for (const MountedVolume& volume : unfinished) checkIn(volume);
  refreshLine();
  checkOutOfStep();
}

MirrorModel::Services FrontDeskModel::mirrorServices() const {
  // The mirror's own engine, the user's assistant and look, over the desk's watcher and history.
  MirrorModel::Services mirror;
  if (services_.volumes && services_.store && services_.setup)
    mirror = MirrorModel::Services::ofThisComputer(*services_.volumes, *services_.store,
                                                   *services_.setup);
  // The desk's engine, so the mirror asks the same inspector that saved the copies' volumes.
  if (services_.jobs) mirror.jobs = services_.jobs;
  // The mirror shares the desk's trace, clock and background. Trace, clock and background replace
  // the mirror's own values even when empty, whereas jobs and desktop do so only when the desk has
  // them.
  mirror.trace = services_.trace;
  mirror.clock = services_.clock;
  if (services_.desktop) mirror.desktop = services_.desktop;
  mirror.background = services_.background;
  return mirror;
}

void FrontDeskModel::openMirror() {
  // A mirror that is comparing or copying is kept, so opening the sheet again returns to the work
  // under way. In the other stages a fresh mirror takes its place.
  if (mirror_ && (mirror_->stage() == MirrorModel::Stage::comparing ||
                  mirror_->stage() == MirrorModel::Stage::copying))
    return;
  // QML may still hold the old mirror for the rest of this turn of the event loop.
  if (mirror_) mirror_->deleteLater();
  mirror_ = new MirrorModel(mirrorServices(), this);
  // While the mirror copies, no fill is offered for a drive it writes; once it ends, the copies
  // are compared again.
  connect(mirror_, &MirrorModel::fieldChanged, this, [this](MirrorModel::Field field) {
    if (field != MirrorModel::Field::stage) return;
    // The fill's line told of the drives before the mirror wrote to them.
    if (mirror_->stage() == MirrorModel::Stage::copying && !filling_)
      assign(fillResult_, std::optional<std::string>{}, &FrontDeskModel::fillResultChanged);
    if (mirror_->stage() == MirrorModel::Stage::done) cardsMirrored(mirror_->state());
    // The drives' free space as the mirror left them, done or cut short.
    if (mirror_->stage() != MirrorModel::Stage::copying && services_.volumes)
      services_.volumes->refresh();
    if (outOfStep_ && mirrorWrites(outOfStep_->to))
      assign(outOfStep_, std::optional<OutOfStep>{}, &FrontDeskModel::outOfStepChanged);
    checkOutOfStep();
  });
  Q_EMIT mirrorChanged();
}

void FrontDeskModel::mirrorClosed() {
  if (!mirror_) return;
  // Closing the sheet must not lose work: a comparison, its result or a copy under way keeps its
  // mirror for the next opening. A finished mirror has written to the drives, so the cards are
  // recounted before it is let go; one still at the pick stage has nothing to keep.
  switch (mirror_->stage()) {
    case MirrorModel::Stage::comparing:
    case MirrorModel::Stage::copying:
    case MirrorModel::Stage::compared:
      return;
    case MirrorModel::Stage::done:
      refresh();
      break;
    case MirrorModel::Stage::pick:
      break;
  }
  mirror_->deleteLater();
  mirror_ = nullptr;
  Q_EMIT mirrorChanged();
}

void FrontDeskModel::drivesChanged() {
  // The last fill's line speaks of the drives as they were, so a change of drives clears it unless
  // a fill is running. A finished mirror goes too, but not while its sheet is shown, because the
  // user is still reading it.
  if (!filling_)
    assign(fillResult_, std::optional<std::string>{}, &FrontDeskModel::fillResultChanged);
  if (!mirror_ || mirror_->shown() || mirror_->stage() != MirrorModel::Stage::done) return;
  mirror_->deleteLater();
  mirror_ = nullptr;
  Q_EMIT mirrorChanged();
}

// --- Out of step and the fill ---

void FrontDeskModel::checkOutOfStep() {
  // While a fill runs the copies differ from moment to moment, so no comparison is started.
  // fillEnded() clears filling_ and comes back here through refresh().
  if (filling_) return;
  const auto copies = savedDestinations();
  // Both saved copies have to be found before they can be compared; otherwise an earlier offer is
  // withdrawn.
  if (!copies || !services_.jobs) {
    assign(outOfStep_, std::optional<OutOfStep>{}, &FrontDeskModel::outOfStepChanged);
    return;
  }
  // The manifests are read off the GUI thread; the answer comes back only while the desk lives.
  runCounted(relay_, services_.background,
             [jobs = services_.jobs, a = copies->first, b = copies->second, relay = relay_, this] {
               std::optional<ParityReport> report = jobs->parity(a, b);
               relay->post([this, report, a, b] {
                 if (filling_) return;  // a fill started meanwhile: its own check follows it
                 std::optional<OutOfStep> gap = outOfStepOf(report, a, b);
                 if (gap && mirrorWrites(gap->to)) gap.reset();
                 assign(outOfStep_, std::move(gap), &FrontDeskModel::outOfStepChanged);
                 // A gap that a finished card is waiting on is filled without asking. Other gaps
                 // are just shown, and the user decides.
                 if (outOfStep_ && keepsAPromise(*outOfStep_)) fillMissing();
               });
             });
}

// Tells whether the mirror is writing to this drive right now. A side that lacks no files is only
// read from, so it does not count even while the mirror copies.
bool FrontDeskModel::mirrorWrites(const Destination& drive) const {
  if (!mirror_ || mirror_->stage() != MirrorModel::Stage::copying) return false;
  const std::optional<MirrorPlan> plan = mirror_->activePlan();
  if (!plan) return false;
  const auto same = [&](const Destination& side) {
    // The volume decides when both sides know theirs, because a drive can come back at another
    // path. The path is compared only when one of them has no volume.
    if (drive.volume && side.volume) return drive.volume == side.volume;
    return standardPath(drive.url) == standardPath(side.url);
  };
  return (same(plan->a) && !plan->missingOnA.empty()) ||
         (same(plan->b) && !plan->missingOnB.empty());
}

std::optional<std::string> FrontDeskModel::outOfStepTitle() const {
  return app::outOfStepTitle(outOfStep_);
}

std::optional<std::string> FrontDeskModel::outOfStepSentence() const {
  return app::outOfStepSentence(outOfStep_, filling_.has_value());
}

void FrontDeskModel::fillMissing() {
  if (!outOfStep_ || filling_ || !services_.jobs) return;
  // A copy of its own, because outOfStep_ can change before the fill ends and the handlers below
  // must go on speaking of the gap that was filled.
  const OutOfStep gap = *outOfStep_;
  // The pair is files dealt with and files missing. With 10 missing, 7 copied and 1 mismatched, it
  // reads 8 of 10. From here until fillEnded(), a set value also blocks a second fill and new
  // comparisons.
  filling_ = std::pair{0, gap.missing};
  Q_EMIT fillingChanged();
  Q_EMIT outOfStepChanged();  // the sentence hides while the fill runs
  assign(fillResult_, std::optional<std::string>{}, &FrontDeskModel::fillResultChanged);
  sleep_->hold(QStringLiteral("Vessik is copying missing files"));
  const CameraPreset& other = CameraPreset::other();
  const CameraProfile profile("Copies", other.prefix, defaultFolderPattern, "", other);
  // Kept as a member so that the destructor can stop the fill and pendingWork() can count it.
  fillControl_ = std::make_shared<RunControl>();
  struct Tally {
    int copied = 0;
    int failed = 0;
    bool unfinished = false;  // a file that never reached the copy
    bool copyWent = false;    // the copy's drive went while the fill ran
    std::optional<RunSummary> summary;
  };
  auto tally = std::make_shared<Tally>();
  pump_->watch(
      services_.jobs->fill(gap.from, gap.to, profile, RunRequest::newJobId(), chunkSize,
                           fillControl_, pump_->waker()),
      [this, tally, gap](const EngineEvent& event) {
        if (event.kind() == EngineEvent::Kind::summary)
          tally->summary = event.get<EngineEvent::Kind::summary>();
        if (event.kind() != EngineEvent::Kind::file) return true;
        // A mismatch is a failed copy and moves the progress on. A waiting file or a lost drive
        // means that the file never arrived, so the fill counts as unfinished and the progress
        // stays. A file already present changes no figure.
        switch (event.get<EngineEvent::Kind::file>().check) {
          case CopyCheck::ok:
            ++tally->copied;
            break;
          case CopyCheck::mismatch:
            ++tally->failed;
            break;
          case CopyCheck::driveLost:
            tally->copyWent = true;
            [[fallthrough]];
          case CopyCheck::waiting:
            tally->unfinished = true;
            break;
          case CopyCheck::alreadyPresent:
            break;
        }
        filling_ = std::pair{tally->copied + tally->failed, gap.missing};
        Q_EMIT fillingChanged();
        return true;
      },
      [this, tally, gap](std::exception_ptr error) {
        // Finished cards are raised only by a fill that ended without an error, left no file out
        // and delivered a summary. This comes before fillEnded(), whose refresh() would otherwise
        // recount cards that the fill has just completed.
        if (!error && !tally->unfinished && tally->summary) cardsCaughtUp(gap, *tally->summary);
        // The later tests outrank the earlier ones. An error replaces the ending drawn from the
        // tally, and a lost copy drive seen in the events replaces both, so a lost drive is still
        // named when the error that followed says something else.
        FillEnding ending = tally->unfinished ? FillEnding::unfinished : FillEnding::whole;
        FillReason reason{gap.from.label, std::nullopt};
        if (error) std::tie(ending, reason.refusal) = fillStopOf(error, gap.to.copy);
        if (tally->copyWent) ending = FillEnding::copyWent;
        fillEnded(gap, tally->copied, tally->failed, ending, reason);
      });
}

// Ends the fill in a fixed order. The drives are refreshed and the result text is set while
// filling_ still holds, so the line is ready when the progress goes away. Releasing the sleep hold
// matches the hold in fillMissing().
void FrontDeskModel::fillEnded(const OutOfStep& gap, int copied, int failed, FillEnding ending,
                               const FillReason& reason) {
  fillControl_.reset();
  // The copy's free space as the fill left it.
  if (services_.volumes) services_.volumes->refresh();
  assign(fillResult_,
         std::optional<std::string>{fillResultText(gap.to.label, copied, failed, ending, reason)},
         &FrontDeskModel::fillResultChanged);
  // Must come before refresh(), since checkOutOfStep() returns early while a fill is marked as
  // running and the remaining gap would never be looked up.
  filling_.reset();
  Q_EMIT fillingChanged();
  Q_EMIT outOfStepChanged();
  sleep_->release();
  refresh();
}

// Answers whether an earlier run still speaks for the card and, if so, also records that run on
// the shelf under its own date. It declines when the shelf already has a result for the card.
bool FrontDeskModel::keptResult(const MountedVolume& card, const PlanReport& report) {
  if (!services_.store || !services_.shelf || shelfDone(volumePath(card))) return false;
  const std::vector<RunRecord>& runs = services_.store->history().runs;
  // Goes from the newest run back and stops at the first one of this card. If that run saw 120
  // files and the card now holds 121, the answer is no, even if an older run saw 121.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (!run->cardRun || run->cardRun->card != volumePath(card)) continue;
    const CardRun& kept = *run->cardRun;
    // The newest run of the card decides, while the card is the one it read: the same volume
    // holding as many files.
    if (kept.cardVolume != card.uuid || kept.summary.media != report.media) return false;
    // A run that ended as not safe is not restored, so the card stays unfinished and can be run
    // again.
    if (std::holds_alternative<RunVerdict::NotSafe>(kept.summary.verdict.value)) return false;
    services_.shelf->record(card.url, kept.summary, kept.copies, run->date);
    return true;
  }
  return false;
}

// Asking uses the promise up: the first question about a card and a copy answers true, and the
// same question answers false until volumesChanged() clears the set. Call it only when the fill
// will start on a true answer.
bool FrontDeskModel::keepsAPromise(const OutOfStep& gap) {
  if (!services_.shelf) return false;
  for (const auto& [card, done] : services_.shelf->done()) {
    if (!waitsForCatchUp(done.run, done.destinations, gap.from, gap.to)) continue;
    // Once for each arrival of the drives: a fill that could not finish is offered, not retried.
    return promisesTried_.insert(card + "\n" + gap.to.url.string()).second;
  }
  return false;
}

void FrontDeskModel::cardsMirrored(const MirrorState& mirror) {
  if (!mirror.plan || !mirror.summary) return;
  const MirrorPlan& plan = *mirror.plan;
  // Each side is judged on its own as a receiver, 1 for a and 2 for b, with the other as its
  // source. One side can therefore be complete and raise its cards while the other had failures.
  for (int side : {1, 2}) {
    const Destination& to = side == 1 ? plan.a : plan.b;
    const Destination& from = side == 1 ? plan.b : plan.a;
    // The side holds every file the comparison found on the other: it received all it lacked
    // (or lacked nothing), and none of it failed.
    const bool lacked = !(side == 1 ? plan.missingOnA : plan.missingOnB).empty();
    if (lacked && !hasReceivedCopies(mirror, side)) continue;
    // The mirror's outcome is recast as the summary of a fill to this side, so cardsCaughtUp() can
    // treat both alike. Failures of the other side are left out, as they say nothing about this
    // copy. The two zeros are counts that cardsCaughtUp() does not read.
    RunSummary fill;
    fill.verifiedCopies = {to.copy};
    for (const FailedFile& file : mirror.summary->failed)
      if (file.copy == side) fill.failed.push_back(file);
    cardsCaughtUp({from, to, 0, 0}, fill, mirror.started);
  }
}

void FrontDeskModel::cardsCaughtUp(const OutOfStep& gap, const RunSummary& fill,
                                   std::optional<Date> readAt) {
  if (!services_.shelf) return;
  // Loops over a copy of the shelf's results because update() changes the original. When readAt is
  // given, a card finished at 10:05 is passed over by a mirror that started at 10:00; a plain fill
  // gives no time, so no card is passed over for its date.
  for (const auto& [card, done] : std::map(services_.shelf->done())) {
    // A run that ended after the copies were read may have placed files the fill never saw.
    if (readAt && done.at.secondsSince1970 > readAt->secondsSince1970) continue;
    const RunSummary after = caughtUpByDrive(done.run, done.destinations, fill, gap.from, gap.to);
    if (after == done.run) continue;
    // The verdict, the number of copies and the run are raised together, while the date stays that
    // of the card's own run, since the card was not read again.
    services_.shelf->update(
        card, CardShelf::Done{after.verdict, done.at, static_cast<int>(after.verifiedCopies.size()),
                              after, done.destinations});
    // The last-run strip reads the run's record: it keeps the result the card now has.
    if (services_.store) recordVerdict(*services_.store, after);
  }
  // Runs of cards that are not plugged in are brought up in the history all the same.
  if (services_.store) raiseRecordedRuns(*services_.store, fill, gap.from, gap.to, readAt);
  syncDone();
}

// Adds background jobs not yet answered, counts under way and 1 for a running fill: one
// comparison, two counts and a fill give 4.
int FrontDeskModel::pendingWork() const {
  return relay_->pending() + countsRunning_ + (fillControl_ ? 1 : 0);
}

// --- Properties ---

QObject* FrontDeskModel::guestList() const { return guestList_; }

QVariant FrontDeskModel::phoneValue() const {
  if (!phone_) return {};
  QVariantMap done;
  QVariantMap map{{"name", QString::fromStdString(phone_->name)},
                  {"needsTrust", phone_->needsTrust}};
  if (phone_->done) {
    // The phone's result is put into a stand-by guest so that GuestList::toMap() shapes it. QML
    // then reads the same form for a phone as for a card.
    DeskGuest probe;
    probe.done = phone_->done;
    map.insert("done", GuestList::toMap(probe).value("done"));
  } else {
    map.insert("done", QVariant());
  }
  return map;
}

QVariant FrontDeskModel::outOfStepTitleValue() const { return optionalText(outOfStepTitle()); }
QVariant FrontDeskModel::outOfStepSentenceValue() const {
  return optionalText(outOfStepSentence());
}

QVariant FrontDeskModel::fillingValue() const {
  if (!filling_) return {};
  // The first number is files dealt with, the second is files missing when the fill began. Without
  // a fill the value is invalid, not a pair of zeros.
  return QVariantList{filling_->first, filling_->second};
}

QVariant FrontDeskModel::fillResultValue() const { return optionalText(fillResult_); }
QObject* FrontDeskModel::mirrorObject() const { return mirror_; }
QVariant FrontDeskModel::arrivalsLabelValue() const { return optionalText(arrivalsLabel()); }
QVariant FrontDeskModel::primaryGuestValue() const { return optionalText(primaryGuest()); }
QVariant FrontDeskModel::drivesSentenceValue() const { return optionalText(drivesSentence()); }

QVariantList FrontDeskModel::copyRowsValue() const {
  QVariantList list;
  for (const CopyRow& row : copyRows())
    list.append(QVariantMap{{"id", QString::fromStdString(row.id())},
                            {"label", QString::fromStdString(row.label)},
                            {"name", QString::fromStdString(row.name)},
                            {"free", optionalText(row.free)},
                            {"pluggedIn", row.pluggedIn}});
  return list;
}

QVariantList FrontDeskModel::spareDrivesValue() const {
  QVariantList list;
  for (const SpareDrive& drive : spareDrives()) {
    QVariantList replaces;
    for (const SpareDrive::Replace& replace : drive.replaces)
      replaces.append(
          QVariantMap{{"index", replace.index}, {"name", QString::fromStdString(replace.name)}});
    list.append(QVariantMap{{"path", QString::fromStdString(drive.id())},
                            {"name", QString::fromStdString(drive.volume.name)},
                            {"free", optionalText(drive.free)},
                            {"canAdd", drive.canAdd},
                            {"replaces", replaces}});
  }
  return list;
}

// Counts the mounted drives and adds one when at least one copy is saved, however many there are:
// two drives and two saved copies give 3.
int FrontDeskModel::mirrorCandidates() const {
  int candidates = services_.volumes ? static_cast<int>(services_.volumes->drives().size()) : 0;
  if (services_.store && !services_.store->history().copies.empty()) ++candidates;
  return candidates;
}

QVariant FrontDeskModel::fillTargetValue() const {
  return outOfStep_ ? QVariant(QString::fromStdString(outOfStep_->to.label)) : QVariant();
}

QVariantList FrontDeskModel::runsValue() const {
  QVariantList runs;
  if (!services_.store) return runs;
  // Each record goes through its JSON text, so QML sees the same keys that toJson() writes, and a
  // key added there appears here without further work.
  for (const RunRecord& record : services_.store->history().runs)
    runs.append(QJsonDocument::fromJson(QByteArray::fromStdString(json::writeLine(toJson(record))))
                    .toVariant());
  return runs;
}

QVariant FrontDeskModel::notesStatusValue() const {
  return services_.notes ? services_.notes->statusLineValue() : QVariant();
}

QVariantMap FrontDeskModel::lookValue() const {
  // Without a setup store the map is empty, so the view has to cope with missing parts of the
  // look.
  if (!services_.setup) return {};
  return QJsonDocument::fromJson(
             QByteArray::fromStdString(json::writeLine(toJson(services_.setup->setup().look))))
      .toVariant()
      .toMap();
}

}  // namespace vessik::app
