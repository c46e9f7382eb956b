#pragma once
// The front desk: what is plugged in (each card a guest, the iPhone), what is new on every card
// (a dry-run plan of the desk's own engine: nothing is written), the desk's two lines, the saved
// copies and spare drives, two copies out of step and the fill that catches one up, and the
// hand-off of a card to the run. Lives on the GUI thread for the life of the app.
//
// Observed fields signal only when they change, except `guests` (every edit), `filling` and
// `mirror` (every assignment). Timed steps go through the Clock, and stale ones are recognised
// (the opening by its generation, a count by finding its card again by volume path).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/deskwords/desk_copies.hpp"
#include "Vessik/deskwords/desk_guest.hpp"
#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/plan_match.hpp"
#include "Vessik/mirror/mirror_model.hpp"
#include "Vessik/run/background.hpp"
#include "Vessik/run/engine_jobs.hpp"
#include "Vessik/run/run_services.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/devices/card_camera.hpp"

namespace vessik {
class RunControl;
}

namespace vessik::app {

class CardShelf;
class DemoTrace;
class GuestList;
class NotesWorker;
class RunStore;
class SetupStore;
class SleepAssertion;
class VolumeWatcher;

class FrontDeskModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool asleep READ asleep NOTIFY asleepChanged)
  Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
  Q_PROPERTY(int jumpTrigger READ jumpTrigger NOTIFY jumpTriggerChanged)
  Q_PROPERTY(int bellTrigger READ bellTrigger NOTIFY bellTriggerChanged)
  Q_PROPERTY(bool dinging READ dinging NOTIFY dingingChanged)
  Q_PROPERTY(QString line READ lineText NOTIFY lineChanged)
  Q_PROPERTY(QString sub READ subText NOTIFY subChanged)
  Q_PROPERTY(QObject* guests READ guestList CONSTANT)
  Q_PROPERTY(bool copiesVisible READ copiesVisible NOTIFY copiesVisibleChanged)
  Q_PROPERTY(bool started READ started NOTIFY startedChanged)
  Q_PROPERTY(QVariant phone READ phoneValue NOTIFY phoneChanged)
  Q_PROPERTY(QVariant outOfStepTitle READ outOfStepTitleValue NOTIFY outOfStepChanged)
  Q_PROPERTY(QVariant outOfStepSentence READ outOfStepSentenceValue NOTIFY outOfStepChanged)
  Q_PROPERTY(QVariant filling READ fillingValue NOTIFY fillingChanged)
  Q_PROPERTY(QVariant fillResult READ fillResultValue NOTIFY fillResultChanged)
  Q_PROPERTY(QObject* mirror READ mirrorObject NOTIFY mirrorChanged)
  Q_PROPERTY(QVariant arrivalsLabel READ arrivalsLabelValue NOTIFY guestsChanged)
  Q_PROPERTY(QVariant primaryGuest READ primaryGuestValue NOTIFY guestsChanged)
  Q_PROPERTY(QVariantList copyRows READ copyRowsValue NOTIFY copiesChanged)
  Q_PROPERTY(QVariantList spareDrives READ spareDrivesValue NOTIFY copiesChanged)
  Q_PROPERTY(QVariant drivesSentence READ drivesSentenceValue NOTIFY copiesChanged)
  Q_PROPERTY(int mirrorCandidates READ mirrorCandidates NOTIFY copiesChanged)
  Q_PROPERTY(QVariant fillTarget READ fillTargetValue NOTIFY outOfStepChanged)
  Q_PROPERTY(QVariantList runs READ runsValue NOTIFY runsChanged)
  Q_PROPERTY(QVariant notesStatus READ notesStatusValue NOTIFY notesStatusChanged)
  Q_PROPERTY(QVariantMap look READ lookValue NOTIFY lookChanged)

 public:
  using Guest = DeskGuest;
  static constexpr int chunkSize = 8 * 1024 * 1024;
  static constexpr double wakeSeconds = 0.7;
  static constexpr double cardSeconds = 0.12;
  static constexpr double sleepAgainSeconds = 1.2;
  static constexpr double dingSeconds = 1.6;

  /// What the desk works with; tests give fakes.
  struct Services {
    VolumeWatcher* volumes = nullptr;
    RunStore* store = nullptr;
    SetupStore* setup = nullptr;
    CardShelf* shelf = nullptr;
    DemoTrace* trace = nullptr;        // no moments when null
    std::shared_ptr<EngineJobs> jobs;  // the desk's own engine
    Clock* clock = nullptr;            // the wall clock when null
    SleepAssertion* sleep = nullptr;   // the desk's own on the system bus when null
    std::shared_ptr<Desktop> desktop;  // ejects nothing when null
    std::shared_ptr<Bell> bell;        // silent when null
    /// The camera behind a card; the process's shared identifier when null.
    std::function<CardCamera(const MountedVolume&)> identifyCamera;
    /// Where comparisons and ejects run; the thread pool when null.
    Background background;
    /// "This computer" as a copy; CopyTarget::thisComputer() when null.
    std::function<CopyTarget()> thisComputer;
    /// The library-notes queue whose line the copies show; none when null.
    NotesWorker* notes = nullptr;

    /// The desk's own engine over this computer's disks (its journal folder named, not made),
    /// the shared trace and the session's desktop.
    static Services ofThisComputer(VolumeWatcher& volumes, RunStore& store, SetupStore& setup,
                                   CardShelf& shelf);
  };

  /// Keeps the services; creates no file, reads no volume and starts nothing.
  explicit FrontDeskModel(Services services, QObject* parent = nullptr);
  FrontDeskModel(VolumeWatcher& volumes, RunStore& store, SetupStore& setup, CardShelf& shelf,
                 QObject* parent = nullptr);
  ~FrontDeskModel() override;

  const Services& services() const { return services_; }
  VolumeWatcher& volumes() const { return *services_.volumes; }
  RunStore& store() const { return *services_.store; }
  SetupStore& setup() const { return *services_.setup; }
  CardShelf& shelf() const { return *services_.shelf; }

  // Observed fields.
  bool asleep() const { return asleep_; }
  bool scanning() const { return scanning_; }
  int jumpTrigger() const { return jumpTrigger_; }
  int bellTrigger() const { return bellTrigger_; }
  bool dinging() const { return dinging_; }
  const std::string& line() const { return line_; }
  const std::string& sub() const { return sub_; }
  /// In arrival order.
  const std::vector<Guest>& guests() const { return guests_; }
  bool copiesVisible() const { return copiesVisible_; }
  bool started() const { return started_; }
  const std::optional<PhoneGuest>& phone() const { return phone_; }
  const std::optional<OutOfStep>& outOfStep() const { return outOfStep_; }
  const std::optional<std::pair<int, int>>& filling() const { return filling_; }
  const std::optional<std::string>& fillResult() const { return fillResult_; }
  MirrorModel* mirror() const { return mirror_; }
  int generation() const { return generation_; }

  /// Hands a card and its autopilot flag to the run; set by the desk's screen.
  std::function<void(const MountedVolume&, bool)> onCheckIn;

  // Start and volumes.
  /// Installs the volume handler and lists again; the first call begins the opening, later ones
  /// bring the desk up to date (and hand a counted autopilot card to the run).
  Q_INVOKABLE void start();
  void volumesChanged();
  void reconcileGuests(bool announce);
  void syncDone();
  /// Unmounts the card off the GUI thread; a failure shows in `sub` and keeps the guest.
  void eject(const std::filesystem::path& card);
  Q_INVOKABLE void eject(const QString& card) { eject(std::filesystem::path(card.toStdString())); }

  // Opening and bell.
  void beginOpening();
  Q_INVOKABLE void ringBell();

  // Guests.
  /// Builds the card's guest (in place of the same card's, else at the end) and counts it.
  void checkIn(const MountedVolume& volume);
  PlanMatch planMatch(const MountedVolume& volume, const CardCamera& camera) const;
  std::vector<Guest> orderedGuests() const;
  std::optional<std::string> primaryGuest() const;
  /// The screen's check-in of a guest's card: hands it on without autopilot; nothing for a card
  /// that is not a guest.
  Q_INVOKABLE void handOff(const QString& path);

  // Counting.
  std::vector<Destination> defaultDestinations() const;
  void applyCount(const std::string& path, const std::optional<PlanReport>& report,
                  const MountedVolume& volume);

  // Lines.
  void refreshLine();
  void setPhone(std::optional<PhoneGuest> phone);
  std::optional<std::string> arrivalsLabel() const;
  std::optional<std::string> drivesSentence() const;

  // Copies.
  std::vector<CopyRow> copyRows() const;
  std::vector<SpareDrive> spareDrives() const;
  std::optional<std::pair<Destination, Destination>> savedDestinations() const;
  void addCopy(const MountedVolume& drive);
  void replaceCopy(int index, const MountedVolume& drive);
  Q_INVOKABLE void addCopy(const QString& drive);
  Q_INVOKABLE void replaceCopy(int index, const QString& drive);
  /// Counts the unfinished cards again, then the lines and the copies' check.
  void refresh();
  Q_INVOKABLE void openMirror();
  Q_INVOKABLE void mirrorClosed();
  /// The drives changed (plugged, pulled, or written by a run while the desk was away): the fill's
  /// result and a finished mirror's line, which told of the drives as they were, go; a finished
  /// mirror whose sheet is hidden is dropped, so the way into a new mirror shows again.
  void drivesChanged();

  // Out of step and the fill.
  /// Compares the two saved copies off the GUI thread; nothing while a fill runs.
  void checkOutOfStep();
  std::optional<std::string> outOfStepTitle() const;
  std::optional<std::string> outOfStepSentence() const;
  /// Copies what the lagging copy lacks; once at a time.
  Q_INVOKABLE void fillMissing();

  /// Counts, comparisons, ejects and the fill started and not yet answered on the GUI thread.
  int pendingWork() const;

  // Properties for the screens.
  QString lineText() const { return QString::fromStdString(line_); }
  QString subText() const { return QString::fromStdString(sub_); }
  QObject* guestList() const;
  QVariant phoneValue() const;
  QVariant outOfStepTitleValue() const;
  QVariant outOfStepSentenceValue() const;
  QVariant fillingValue() const;
  QVariant fillResultValue() const;
  QObject* mirrorObject() const;
  QVariant arrivalsLabelValue() const;
  QVariant primaryGuestValue() const;
  QVariantList copyRowsValue() const;
  QVariantList spareDrivesValue() const;
  QVariant drivesSentenceValue() const;
  /// The drives plugged in, and one more when a copy is saved: two or more offer the mirror.
  int mirrorCandidates() const;
  /// The label of the copy a fill catches up, while two copies are out of step.
  QVariant fillTargetValue() const;
  /// The saved runs in the history file's form, oldest first.
  QVariantList runsValue() const;
  QVariant notesStatusValue() const;
  /// The mascot's look as its parts ({hat, face, hair, outfit}).
  QVariantMap lookValue() const;

 Q_SIGNALS:
  void asleepChanged();
  void scanningChanged();
  void jumpTriggerChanged();
  void bellTriggerChanged();
  void dingingChanged();
  void lineChanged();
  void subChanged();
  void guestsChanged();
  void copiesVisibleChanged();
  void startedChanged();
  void phoneChanged();
  void outOfStepChanged();
  void fillingChanged();
  void fillResultChanged();
  void mirrorChanged();
  void copiesChanged();
  void runsChanged();
  void notesStatusChanged();
  void lookChanged();

 private:
  /// Each mounted volume's mount point, UUID, name and kind: what tells a change of drives from
  /// a change of free space.
  std::vector<std::string> driveIdentities() const;
  /// What a new mirror works with: this computer's, over the desk's watcher, history and setup.
  MirrorModel::Services mirrorServices() const;
  /// Whether the desk's mirror is copying files onto drive now.
  bool mirrorWrites(const Destination& drive) const;
  template <class T>
  bool assign(T& field, T value, void (FrontDeskModel::*signal)());
  void guestsEdited();
  void after(double seconds, std::function<void()> action);
  void openingStep(int ticket, std::vector<MountedVolume> cards, std::size_t next);
  CardCamera identify(const MountedVolume& volume) const;
  std::optional<DeskDone> shelfDone(const std::string& path) const;
  void countNew(const MountedVolume& volume, const CardCamera& camera,
                const std::optional<SavedPlan>& plan);
  std::vector<CopyTarget> savedTargets() const;
  std::optional<MountedVolume> mountedAt(const QString& path) const;
  void setLines(std::string line, std::string sub);
  void fillEnded(const OutOfStep& gap, int copied, int failed, FillEnding ending,
                 const FillReason& reason);
  /// The results on the shelf of runs that verified the fill's source and wrote its target, as
  /// the fill brought them up, with their records in the history; with readAt, only of runs that
  /// had ended when the fill's source was read.
  void cardsCaughtUp(const OutOfStep& gap, const RunSummary& fill,
                     std::optional<Date> readAt = std::nullopt);
  /// A mirror done: each drive that now holds every file the comparison found on the other
  /// brings up the results as a fill between them would.
  void cardsMirrored(const MirrorState& mirror);
  /// A card counted without a result on the shelf gets the one its newest recorded run kept
  /// (after a restart, or after it was unplugged), while it is the card that run read: its
  /// volume, and as many files. True when the shelf took it.
  bool keptResult(const MountedVolume& card, const PlanReport& report);
  /// The gap is a card's copy that waited for its drive, from a copy its run verified: the run's
  /// hand back promised to finish it when the drive is back. True once per arrival of the drives.
  bool keepsAPromise(const OutOfStep& gap);

  Services services_;
  Clock& clock_;
  std::unique_ptr<SleepAssertion> ownSleep_;
  SleepAssertion* sleep_;
  std::unique_ptr<EngineEventPump> pump_;
  std::shared_ptr<GuiRelay> relay_;
  GuestList* guestList_;
  std::set<Clock::Ticket> tickets_;
  int countsRunning_ = 0;
  std::shared_ptr<RunControl> fillControl_;

  bool asleep_ = true;
  bool scanning_ = false;
  int jumpTrigger_ = 0;
  int bellTrigger_ = 0;
  bool dinging_ = false;
  std::string line_;
  std::string sub_;
  std::vector<Guest> guests_;
  bool copiesVisible_ = false;
  bool started_ = false;
  std::optional<PhoneGuest> phone_;
  std::optional<OutOfStep> outOfStep_;
  std::optional<std::pair<int, int>> filling_;
  std::optional<std::string> fillResult_;
  int generation_ = 0;
  QPointer<MirrorModel> mirror_;
  std::set<std::string> promisesTried_;  // card and drive of each catch-up started by itself
  std::optional<std::vector<std::string>> drivesSeen_;  // the volumes at the last change handled
};

/// The copy a failed eject leaves in the desk's second line.
inline constexpr const char* ejectFailedSentence =
    "The system couldn't eject it. Something may still be using it.";

}  // namespace vessik::app
