/*
 * Runs the first-run flow. User actions either move the flow's own state through setters that
 * signal only on a real change, or write a changed copy of the setup to the store, whose signal
 * comes back through the constructor's connection. Both paths end in updateDerived, which keeps
 * the sleeping flag and the forward title in step. Slow or delayed work returns by timers, the
 * relay or guarded callbacks, so that nothing reaches a model that is gone.
 */
#include "Vessik/onboarding/onboarding_model.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {
namespace {

// Indexed by the enum's value, so the order must match OnboardingStep; the size is also the bound
// goIndex checks.
constexpr std::array<std::string_view, 6> stepNames{"welcome", "access", "brain",
                                                    "cameras", "suitUp", "meet"};
// The order must match SuitRow, for the same reason.
constexpr std::array<std::string_view, 4> rowNames{"hat", "face", "hair", "outfit"};
constexpr int maxNameCharacters = 16;
const QString nothingPluggedIn =
    QStringLiteral("Nothing's plugged in yet. The system will ask when your first card goes in.");

// Moves by places through the list and wraps at both ends. The second + n is needed because %
// keeps the sign in C++: from place 0 of 4 by -1, -1 % 4 is -1, and (-1 + 4) % 4 gives 3, the
// last. A value not in the list counts as place 0.
template <typename T, std::size_t N>
T stepped(const std::array<T, N>& all, T current, int by) {
  const auto found = std::find(all.begin(), all.end(), current);
  const int at = found == all.end() ? 0 : static_cast<int>(found - all.begin());
  const int n = static_cast<int>(N);
  return all[static_cast<std::size_t>(((at + by) % n + n) % n)];
}

// Fills the empty callbacks so that the model can call them without testing. The clock stays null
// here and is resolved in clock().
OnboardingServices withDefaults(OnboardingServices s) {
  if (!s.ring) s.ring = [](bool, int) {};
  if (!s.openSettings) s.openSettings = [](const QString& address) { openSettings(address); };
  if (!s.volumes) s.volumes = [] { return std::vector<MountedVolume>(); };
  if (!s.notificationStatus) s.notificationStatus = notificationStatus;
  if (!s.requestNotifications) s.requestNotifications = requestNotifications;
  if (!s.randomLook) s.randomLook = [] { return randomLook(); };
  return s;
}

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view rawValue(OnboardingStep step) { return stepNames[static_cast<std::size_t>(step)]; }

std::optional<OnboardingStep> stepNamed(std::string_view name) {
  for (std::size_t i = 0; i < stepNames.size(); ++i)
    if (stepNames[i] == name) return static_cast<OnboardingStep>(i);
  return std::nullopt;
}

std::string_view rawValue(SuitRow row) { return rowNames[static_cast<std::size_t>(row)]; }

std::optional<SuitRow> suitRowNamed(std::string_view name) {
  for (std::size_t i = 0; i < rowNames.size(); ++i)
    if (rowNames[i] == name) return static_cast<SuitRow>(i);
  return std::nullopt;
}

OnboardingModel::OnboardingModel(SetupStore& store, BrainSetup& brain, OnboardingServices services,
                                 QObject* parent)
    : QObject(parent),
      store_(store),
      brain_(brain),
      services_(withDefaults(std::move(services))),
      relay_(std::make_shared<GuiRelay>(this)) {
  // Seeds the last-sent values, so that the first updateDerived signals a real change and not the
  // starting state.
  asleep_ = asleep();
  forwardTitle_ = forwardTitle();
  // A new name changes the forward title on the suit-up step, so a store change has to refresh the
  // derived values too.
  connect(&store_, &SetupStore::setupChanged, this, [this] {
    Q_EMIT setupChanged();
    updateDerived();
  });
}

OnboardingModel::~OnboardingModel() {
  // The timers' actions hold a bare this, so they must be cancelled before the object goes;
  // detaching the relay does the same for a volume listing still running.
  for (int ticket : timers_) clock().cancel(ticket);
  relay_->detach();
}

Clock& OnboardingModel::clock() const {
  return services_.clock ? *services_.clock : Clock::system();
}

QObject* OnboardingModel::brainObject() const { return &brain_; }
QObject* OnboardingModel::storeObject() const { return &store_; }

QString OnboardingModel::stepName() const { return QString::fromUtf8(rawValue(step_).data()); }
QString OnboardingModel::volumeAccessName() const {
  return QString::fromUtf8(rawValue(volumeAccess_).data());
}
QString OnboardingModel::notificationsName() const {
  return QString::fromUtf8(rawValue(notifications_).data());
}
QString OnboardingModel::focusedRowName() const {
  return QString::fromUtf8(rawValue(focusedRow_).data());
}

QString OnboardingModel::forwardTitle() const {
  if (step_ == OnboardingStep::suitUp) return "Meet " + displayName();
  return QStringLiteral("Continue");
}

QString OnboardingModel::name() const { return QString::fromStdString(store_.setup().name); }

// Cuts by grapheme cluster, so an accented letter or an emoji made of several code points counts
// as one and is not split. The clusters are views into utf8, which must outlive them.
void OnboardingModel::setName(const QString& text) {
  const std::string utf8 = text.toStdString();
  const std::vector<std::string_view> clusters = graphemeClusters(utf8);
  std::string kept;
  for (std::size_t i = 0; i < clusters.size() && i < maxNameCharacters; ++i) kept += clusters[i];
  // Typed one key at a time: the file is written off the GUI thread.
  VessikSetup setup = store_.setup();
  setup.name = kept;
  store_.setSetup(setup, SetupStore::Save::soon);
  // A field showing the uncut text must learn that it was cut even when the store did not
  // change.
  if (kept != utf8) Q_EMIT setupChanged();
}

QString OnboardingModel::displayName() const {
  return QString::fromStdString(store_.setup().displayName());
}

VessikLook OnboardingModel::look() const { return store_.setup().look; }

QStringList OnboardingModel::cameras() const {
  QStringList list;
  for (const std::string& id : store_.setup().cameras) list.append(QString::fromStdString(id));
  return list;
}

// Changes a copy and hands the store the whole value, so a change that touches several fields
// arrives as one write.
void OnboardingModel::write(const std::function<void(VessikSetup&)>& change) {
  VessikSetup setup = store_.setup();
  change(setup);
  store_.setSetup(setup);
}

void OnboardingModel::settleBrain() {
  if (const auto choice = brainChoiceFor(brain_.stateValue()))
    write([&](VessikSetup& s) { s.brain = *choice; });
}

// The brain is settled before the step moves, because the test reads the step being left. The tip
// is counted even if meet was already showing.
void OnboardingModel::go(OnboardingStep target) {
  if (step_ == OnboardingStep::brain) settleBrain();
  setStep(target);
  if (target == OnboardingStep::meet) bumpTip();
}

void OnboardingModel::goIndex(int index) {
  if (index < 0 || index >= static_cast<int>(stepNames.size())) return;
  go(static_cast<OnboardingStep>(index));
}

// The ends need no test here: forward from meet asks for index 6 and back from welcome for -1, and
// goIndex refuses both.
void OnboardingModel::forward() { goIndex(stepIndex() + 1); }
void OnboardingModel::back() { goIndex(stepIndex() - 1); }

// Uses setStep and not go, which would still see the brain step and could settle another choice
// over the rules just written.
void OnboardingModel::useRules() {
  write([](VessikSetup& s) { s.brain = BrainChoice::rules; });
  setStep(OnboardingStep::cameras);
}

// An empty name counts as blank too, since all_of is true for an empty range. The onboarded mark
// is written last, so whoever reacts to it finds the brain and the name already settled.
void OnboardingModel::finish() {
  settleBrain();
  const std::string& current = store_.setup().name;
  if (std::all_of(current.begin(), current.end(), isSpaceOrTab))
    write([](VessikSetup& s) { s.name = "Vessik"; });
  write([](VessikSetup& s) { s.onboarded = true; });
}

// Rung is set before the sound and the motions, which wakes the mascot and makes a second ring on
// welcome return early. On later steps the bell can ring again. The hat tips 0.9 seconds after the
// ring and the dinging ends at 1.9.
void OnboardingModel::ringBell() {
  if (rung_ && step_ == OnboardingStep::welcome) return;
  setRung(true);
  services_.ring(false, 1);
  setDinging(true);
  ++bellTrigger_;
  Q_EMIT bellTriggerChanged();
  ++jumpTrigger_;
  Q_EMIT jumpTriggerChanged();
  schedule(0.9, [this] { bumpTip(); });
  schedule(1.9, [this] { setDinging(false); });
}

// The look is written before the pop is counted, so the motion follows the change.
void OnboardingModel::cycle(SuitRow row, int by) {
  write([&](VessikSetup& s) {
    switch (row) {
      case SuitRow::hat:
        s.look.hat = stepped(allHats, s.look.hat, by);
        break;
      case SuitRow::face:
        s.look.face = stepped(allFaces, s.look.face, by);
        break;
      case SuitRow::hair:
        s.look.hair = stepped(allHair, s.look.hair, by);
        break;
      case SuitRow::outfit:
        s.look.outfit = stepped(allOutfits, s.look.outfit, by);
        break;
    }
  });
  bumpPop();
}

void OnboardingModel::cycleRow(const QString& row, int by) {
  if (const auto r = suitRowNamed(row.toStdString())) cycle(*r, by);
}

void OnboardingModel::setOutfit(const QString& outfit) {
  const auto o = outfitNamed(outfit.toStdString());
  if (!o) return;
  write([&](VessikSetup& s) { s.look.outfit = *o; });
  bumpPop();
}

void OnboardingModel::shuffle() {
  const VessikLook look = services_.randomLook();
  write([&](VessikSetup& s) { s.look = look; });
  bumpPop();
}

// Wraps like the look itself: one back from hat lands on outfit.
void OnboardingModel::moveFocus(int by) {
  setFocusedRow(stepped(std::array{SuitRow::hat, SuitRow::face, SuitRow::hair, SuitRow::outfit},
                        focusedRow_, by));
}

void OnboardingModel::focusRow(const QString& row) {
  if (const auto r = suitRowNamed(row.toStdString())) setFocusedRow(*r);
}

// Order is kept, so switching a camera off and on moves it to the end: with a and b stored,
// toggling a twice leaves b, a.
void OnboardingModel::toggleCamera(const QString& id) {
  const std::string c = id.toStdString();
  write([&](VessikSetup& s) {
    const auto found = std::find(s.cameras.begin(), s.cameras.end(), c);
    if (found != s.cameras.end())
      s.cameras.erase(found);
    else
      s.cameras.push_back(c);
  });
}

// The volumes are read here, on the calling thread, while the probe of them runs in the
// background. The answer is posted through the relay, so members are touched only back on the GUI
// thread.
void OnboardingModel::allowVolumes() {
  if (volumeAccess_ == AccessState::allowed) return;
  if (volumeAccess_ == AccessState::denied) {
    services_.openSettings(QString::fromUtf8(filesAndFoldersPane.data()));
    return;
  }
  // One listing at a time: a volume that hangs must not gather threads behind it.
  if (listing_) return;
  // Set before the work starts and cleared in the posted answer, so that a quick answer can't be
  // overwritten by a late true.
  listing_ = true;
  auto relay = relay_;
  runCounted(
      relay_, services_.background,
      [relay, volumes = services_.volumes(), this] {
        const AccessState result = volumeAccessStatus(volumes);
        relay->post([this, result] {
          listing_ = false;
          setVolumeAccess(result);
          if (result == AccessState::onFirstCard) {
            setToast(nothingPluggedIn);
            // The text is passed along so that a different toast shown in the meantime stays up.
            schedule(2.4, [this] { clearToast(nothingPluggedIn); });
          }
        });
      },
      "volume access");
}

void OnboardingModel::allowNotifications() {
  if (notifications_ == AccessState::allowed) return;
  if (notifications_ == AccessState::denied) {
    services_.openSettings(QString::fromUtf8(notificationsPane.data()));
    return;
  }
  // The answer may come after the model is destroyed; the QPointer is null by then and the answer
  // is dropped.
  services_.requestNotifications([self = QPointer(this)](AccessState state) {
    if (self) self->setNotifications(state);
  });
}

void OnboardingModel::lookAtNotifications() {
  services_.notificationStatus([self = QPointer(this)](AccessState state) {
    if (self) self->setNotifications(state);
  });
}

// Goes through the setters, so bound views hear of what changed, and through setStep rather than
// go, which would settle the brain and tip the hat. The counters and the dinging stay as they
// were.
void OnboardingModel::show(const Shown& shown) {
  setStep(shown.step);
  setRung(shown.rung);
  setVolumeAccess(shown.volumeAccess);
  setNotifications(shown.notifications);
  setToast(shown.toast);
  setFocusedRow(shown.focusedRow);
}

void OnboardingModel::schedule(double seconds, std::function<void()> action) {
  // The ticket is known only once scheduled; the action drops it from the list when it fires.
  auto ticket = std::make_shared<int>(0);
  *ticket = clock().schedule(seconds, [this, ticket, action = std::move(action)] {
    // Dropped before the action runs, so pendingTimers no longer counts this timer while the
    // action may schedule another.
    std::erase(timers_, *ticket);
    action();
  });
  timers_.push_back(*ticket);
}

void OnboardingModel::clearToast(const QString& ifStill) {
  if (toast_ == ifStill) setToast({});
}

// The new step is stored before the signal, so listeners read the new value. Both derived values
// depend on the step.
void OnboardingModel::setStep(OnboardingStep step) {
  if (step == step_) return;
  step_ = step;
  Q_EMIT stepChanged();
  updateDerived();
}

void OnboardingModel::setRung(bool rung) {
  if (rung == rung_) return;
  rung_ = rung;
  Q_EMIT rungChanged();
  updateDerived();
}

void OnboardingModel::setDinging(bool dinging) {
  if (dinging == dinging_) return;
  dinging_ = dinging;
  Q_EMIT dingingChanged();
}

void OnboardingModel::setToast(const QString& toast) {
  if (toast == toast_) return;
  toast_ = toast;
  Q_EMIT toastChanged();
}

void OnboardingModel::setVolumeAccess(AccessState state) {
  if (state == volumeAccess_) return;
  volumeAccess_ = state;
  Q_EMIT volumeAccessChanged();
}

void OnboardingModel::setNotifications(AccessState state) {
  if (state == notifications_) return;
  notifications_ = state;
  Q_EMIT notificationsChanged();
}

void OnboardingModel::setFocusedRow(SuitRow row) {
  if (row == focusedRow_) return;
  focusedRow_ = row;
  Q_EMIT focusedRowChanged();
}

// A counter rather than a flag lets two tips in a row each show up as a change.
void OnboardingModel::bumpTip() {
  ++tipTrigger_;
  Q_EMIT tipTriggerChanged();
}

void OnboardingModel::bumpPop() {
  ++popTrigger_;
  Q_EMIT popTriggerChanged();
}

// Compares fresh values with those last sent. Moving from brain to cameras leaves the title at
// "Continue" and sends nothing; moving on to suitUp changes it and signals once.
void OnboardingModel::updateDerived() {
  if (asleep() != asleep_) {
    asleep_ = asleep();
    Q_EMIT asleepChanged();
  }
  if (forwardTitle() != forwardTitle_) {
    forwardTitle_ = forwardTitle();
    Q_EMIT forwardTitleChanged();
  }
}

}  // namespace vessik::app
