#pragma once
// The first-run flow: the step on screen, the bell and the counters behind the mascot's motions,
// the toast, the two permissions, and the look row the keyboard edits. Every choice the user
// makes is one whole-value write of the setup store. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Vessik/foundation/vessik_look.hpp"
#include "Vessik/foundation/vessik_setup.hpp"
#include "Vessik/onboarding/access_probes.hpp"
#include "Vessik/run/background.hpp"

namespace vessik::app {

class BrainSetup;
class Clock;
class SetupStore;

/// The steps in order; the raw values are the indexes.
enum class OnboardingStep { welcome, access, brain, cameras, suitUp, meet };
/// The parts of the look, in order.
enum class SuitRow { hat, face, hair, outfit };

std::string_view rawValue(OnboardingStep step);
std::optional<OnboardingStep> stepNamed(std::string_view name);
std::string_view rawValue(SuitRow row);
std::optional<SuitRow> suitRowNamed(std::string_view name);

/// Where the flow meets the system; tests and the developer tool give their own.
struct OnboardingServices {
  /// Timers. Default: the system clock.
  Clock* clock = nullptr;
  /// Sounds the desk bell (stamp, strikes). Default: silence.
  std::function<void(bool stamp, int strikes)> ring;
  /// Opens a settings address. Default: openSettings.
  std::function<void(const QString& address)> openSettings;
  /// The mounted volumes in the watcher's order. Default: none.
  std::function<std::vector<MountedVolume>()> volumes;
  /// Where a volume listing runs. Default: an owned thread of its own.
  Background background;
  /// The notification probes. Default: notificationStatus and requestNotifications.
  std::function<void(std::function<void(AccessState)>)> notificationStatus;
  std::function<void(std::function<void(AccessState)>)> requestNotifications;
  /// A random look for shuffle. Default: randomLook().
  std::function<VessikLook()> randomLook;
};

class OnboardingModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString step READ stepName NOTIFY stepChanged)
  Q_PROPERTY(int stepIndex READ stepIndex NOTIFY stepChanged)
  Q_PROPERTY(bool rung READ rung NOTIFY rungChanged)
  Q_PROPERTY(bool dinging READ dinging NOTIFY dingingChanged)
  Q_PROPERTY(int jumpTrigger READ jumpTrigger NOTIFY jumpTriggerChanged)
  Q_PROPERTY(int tipTrigger READ tipTrigger NOTIFY tipTriggerChanged)
  Q_PROPERTY(int popTrigger READ popTrigger NOTIFY popTriggerChanged)
  Q_PROPERTY(int bellTrigger READ bellTrigger NOTIFY bellTriggerChanged)
  Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
  Q_PROPERTY(QString volumeAccess READ volumeAccessName NOTIFY volumeAccessChanged)
  Q_PROPERTY(QString notifications READ notificationsName NOTIFY notificationsChanged)
  Q_PROPERTY(QString focusedRow READ focusedRowName NOTIFY focusedRowChanged)
  Q_PROPERTY(bool asleep READ asleep NOTIFY asleepChanged)
  Q_PROPERTY(QString forwardTitle READ forwardTitle NOTIFY forwardTitleChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY setupChanged)
  Q_PROPERTY(QString displayName READ displayName NOTIFY setupChanged)
  Q_PROPERTY(vessik::app::VessikLook look READ look NOTIFY setupChanged)
  Q_PROPERTY(QStringList cameras READ cameras NOTIFY setupChanged)
  Q_PROPERTY(QObject* brain READ brainObject CONSTANT)
  Q_PROPERTY(QObject* store READ storeObject CONSTANT)

 public:
  /// Starts at welcome with every counter at zero; reads nothing from disk.
  OnboardingModel(SetupStore& store, BrainSetup& brain, OnboardingServices services = {},
                  QObject* parent = nullptr);
  /// Pending timers are dropped; an answer still on its way is ignored.
  ~OnboardingModel() override;

  SetupStore& store() const { return store_; }
  BrainSetup& brain() const { return brain_; }

  OnboardingStep step() const { return step_; }
  QString stepName() const;
  int stepIndex() const { return static_cast<int>(step_); }
  bool rung() const { return rung_; }
  bool dinging() const { return dinging_; }
  int jumpTrigger() const { return jumpTrigger_; }
  int tipTrigger() const { return tipTrigger_; }
  int popTrigger() const { return popTrigger_; }
  int bellTrigger() const { return bellTrigger_; }
  /// Empty while no toast shows.
  QString toast() const { return toast_; }
  AccessState volumeAccess() const { return volumeAccess_; }
  QString volumeAccessName() const;
  AccessState notifications() const { return notifications_; }
  QString notificationsName() const;
  SuitRow focusedRow() const { return focusedRow_; }
  QString focusedRowName() const;
  /// On welcome until the bell is first rung.
  bool asleep() const { return step_ == OnboardingStep::welcome && !rung_; }
  /// "Continue", or "Meet <display name>" on the suit-up step.
  QString forwardTitle() const;
  QString name() const;
  /// Keeps the first 16 characters (grapheme clusters) of text; trims nothing.
  void setName(const QString& text);
  QString displayName() const;
  VessikLook look() const;
  QStringList cameras() const;
  /// For snapshots: puts the flow in this state at once, running no operation and writing nothing.
  struct Shown {
    OnboardingStep step = OnboardingStep::welcome;
    bool rung = false;
    AccessState volumeAccess = AccessState::unknown;
    AccessState notifications = AccessState::unknown;
    QString toast;
    SuitRow focusedRow = SuitRow::hat;
  };
  void show(const Shown& shown);

  /// Timers started and not yet fired.
  int pendingTimers() const { return static_cast<int>(timers_.size()); }

  /// Settles the brain choice when leaving the brain step, moves to step, and on meet lets the
  /// hat tip once more.
  void go(OnboardingStep step);
  /// The same by index; an index that is no step does nothing.
  Q_INVOKABLE void goIndex(int index);
  /// One step on or back; nothing past either end.
  Q_INVOKABLE void forward();
  Q_INVOKABLE void back();
  Q_INVOKABLE void skip() { go(OnboardingStep::meet); }
  /// Stores the simple rules and moves to the cameras step.
  Q_INVOKABLE void useRules();
  /// Settles the brain, names a blank mascot "Vessik", marks the user onboarded: three writes.
  Q_INVOKABLE void finish();
  /// Rings the bell; on welcome only the first ring does anything.
  Q_INVOKABLE void ringBell();
  void cycle(SuitRow row, int by);
  /// By row name; an unknown name does nothing.
  Q_INVOKABLE void cycleRow(const QString& row, int by);
  /// By case name; an unknown name does nothing.
  Q_INVOKABLE void setOutfit(const QString& outfit);
  Q_INVOKABLE void shuffle();
  Q_INVOKABLE void moveFocus(int by);
  /// Puts the focus on the row of this name; an unknown name does nothing.
  Q_INVOKABLE void focusRow(const QString& row);
  /// Adds the id at the end, or removes its first occurrence.
  Q_INVOKABLE void toggleCamera(const QString& id);
  /// allowed: nothing; denied: opens the privacy settings; else lists the volume to probe.
  Q_INVOKABLE void allowVolumes();
  /// allowed: nothing; denied: opens the notification settings; else asks the bus.
  Q_INVOKABLE void allowNotifications();
  /// Takes the notification state the bus reports now (the access step, each time it shows).
  Q_INVOKABLE void lookAtNotifications();

 Q_SIGNALS:
  void stepChanged();
  void rungChanged();
  void dingingChanged();
  void jumpTriggerChanged();
  void tipTriggerChanged();
  void popTriggerChanged();
  void bellTriggerChanged();
  void toastChanged();
  void volumeAccessChanged();
  void notificationsChanged();
  void focusedRowChanged();
  void asleepChanged();
  void forwardTitleChanged();
  void setupChanged();

 private:
  Clock& clock() const;
  void write(const std::function<void(VessikSetup&)>& change);
  void settleBrain();
  void schedule(double seconds, std::function<void()> action);
  void clearToast(const QString& ifStill);
  void setStep(OnboardingStep step);
  void setRung(bool rung);
  void setDinging(bool dinging);
  void setToast(const QString& toast);
  void setVolumeAccess(AccessState state);
  void setNotifications(AccessState state);
  void setFocusedRow(SuitRow row);
  void bumpTip();
  void bumpPop();
  /// Emits the derived values that changed since the last call.
  void updateDerived();

  SetupStore& store_;
  BrainSetup& brain_;
  OnboardingServices services_;
  std::shared_ptr<GuiRelay> relay_;
  OnboardingStep step_ = OnboardingStep::welcome;
  bool rung_ = false;
  bool dinging_ = false;
  int jumpTrigger_ = 0;
  int tipTrigger_ = 0;
  int popTrigger_ = 0;
  int bellTrigger_ = 0;
  QString toast_;
  AccessState volumeAccess_ = AccessState::unknown;
  AccessState notifications_ = AccessState::unknown;
  SuitRow focusedRow_ = SuitRow::hat;
  bool listing_ = false;
  std::vector<int> timers_;
  bool asleep_ = true;
  QString forwardTitle_;
  QObject* brainObject() const;
  QObject* storeObject() const;
};

}  // namespace vessik::app
