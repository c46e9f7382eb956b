#pragma once
// The model behind the mirror of two drives: the user picks two drives (or saved copy folders),
// the model compares them through the engine, shows what each lacks, asks the assistant for a
// few words about the gaps and, on request, copies each drive's gaps onto the other, giving way
// to any other job that carries to either drive. Lives on the GUI thread; the front desk owns it.
//
// Every observed field goes through one rule: an equal value is stored without a signal, a
// different one emits fieldChanged (and MirrorView's changed, which the sheet follows). The
// engine's work runs on a thread of its own per job; its results come back through a relay that
// drops them once the model is gone.

#include <QObject>
#include <QString>
#include <QVariant>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/vessik_look.hpp"
#include "Vessik/mirror/mirror_view.hpp"
#include "Vessik/mirrorwords/mirror_state.hpp"
#include "Vessik/mirrorwords/mirror_words.hpp"
#include "Vessik/run/background.hpp"
#include "Vessik/run/engine_jobs.hpp"
#include "Vessik/run/run_services.hpp"
#include "engine/core/lock_wait.hpp"

namespace vessik {
class RunControl;
class VolumeInspector;
}  // namespace vessik

namespace vessik::app {

class DemoTrace;
class DriveUse;
class RunStore;
class SetupStore;
class SleepAssertion;
class VolumeWatcher;

class MirrorModel : public MirrorView {
  Q_OBJECT

 public:
  /// The observed fields, in declaration order.
  enum class Field {
    stage,
    first,
    second,
    reading,
    thorough,
    shown,
    plan,
    copying,
    summary,
    problem,
    direction,
    explanation,
    waitingFor,
    stopping,
    writerWait,
  };
  Q_ENUM(Field)

  static constexpr std::int64_t chunkSize = 8 * 1024 * 1024;
  static constexpr double turnSeconds = 1.0;
  static constexpr double progressInterval = 0.3;

  /// What the model works with; tests give fakes.
  struct Services {
    VolumeWatcher* volumes = nullptr;  // no drives when null
    RunStore* store = nullptr;         // no saved copies when null
    DemoTrace* trace = nullptr;        // DemoTrace::shared() when null
    std::shared_ptr<EngineJobs> jobs;
    Clock* clock = nullptr;                      // the wall clock when null
    SleepAssertion* sleep = nullptr;             // the model's own on the system bus when null
    DriveUse* driveUse = nullptr;                // DriveUse::shared() when null
    std::shared_ptr<VolumeInspector> inspector;  // free space and capacity
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<Assistant> assistant;
    /// Where the assistant works; the thread pool when null.
    Background background;
    VessikLook look;

    /// This computer's: a new engine with its journal in the store folder, the disk inspector,
    /// the session's desktop and an AgentDesk over setup, with the user's look.
    static Services ofThisComputer(VolumeWatcher& volumes, RunStore& store, SetupStore& setup);
  };

  /// Sets the initial values and preselects the first two drive choices.
  explicit MirrorModel(Services services, QObject* parent = nullptr);
  /// Stops work still running; what it would still report is dropped.
  ~MirrorModel() override;

  const MirrorState& state() const override { return state_; }
  using Stage = MirrorStage;
  Stage stage() const { return state_.stage; }
  const Services& services() const { return services_; }
  const VessikLook& look() const { return services_.look; }

  // The fields the sheet and the desk write; each notifies only on a change.
  void setFirst(std::optional<CopyTarget> target) override;
  void setSecond(std::optional<CopyTarget> target) override;
  void setThorough(bool thorough) override;
  void setDirection(MirrorDirection direction) override;
  void setShown(bool shown) override;
  bool shown() const { return state_.shown; }

  /// The places the user can pick from, built fresh on each call.
  std::vector<CopyTarget> driveChoices() const override;
  /// Both drives chosen, at different paths, and both here.
  bool canCompare() const { return app::canCompare(state_) && sidePresent(1) && sidePresent(2); }
  /// Back to picking after a drive was picked: plan, summary and problem cleared.
  void reset() override;

  // Derived values (Vessik/mirrorwords), read on every call.
  std::string deskLine() const { return app::deskLine(state_); }
  double progress() const { return mirrorProgress(state_); }
  std::string readingLine() const;
  std::optional<std::string> readyLine() const { return app::readyLine(state_); }
  std::optional<MirrorPlan> activePlan() const { return app::activePlan(state_); }
  std::vector<MirrorDirection> directionChoices() const { return app::directionChoices(state_); }
  std::string directionLabel(MirrorDirection direction) const {
    return app::directionLabel(state_, direction);
  }
  RoomLine roomLine(int drive) const;
  bool hasRoom() const;
  std::optional<std::string> leftAloneLine() const { return app::leftAloneLine(state_); }
  std::string resultLine() const { return app::resultLine(state_); }

  /// Free bytes and capacity of the volume holding a folder; none when they cannot be read.
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& folder) const;
  std::optional<std::int64_t> totalBytes(const std::filesystem::path& folder) const;

  /// Compares the two drives on a thread of its own. Does nothing unless canCompare().
  void compare() override;
  /// Copies the active plan when there is something to copy and room for it.
  void copy() override;
  /// Asks the running comparison or mirror to stop (a paused mirror wakes to stop).
  void stop() override;
  /// Asks the assistant for words about plan; the rules' words stand at once.
  void explainGaps(const MirrorPlan& plan);

  /// Engine work and assistant words whose results have not all reached the model yet.
  int pendingWork() const { return relay_->pending(); }
  /// Whether the turn timer of a running mirror is scheduled.
  bool turnTimerRunning() const { return turnTimer_.has_value(); }

 Q_SIGNALS:
  void fieldChanged(MirrorModel::Field field);

 private:
  using CompareResult = std::variant<MirrorPlan, std::exception_ptr>;
  using CopyResult = std::variant<MirrorSummary, std::exception_ptr>;

  template <class T>
  void assign(T& slot, T value, Field field);
  void notify(Field field);

  void setStage(MirrorStage stage);
  void setReading(std::optional<MirrorProgress> reading);
  void setPlan(std::optional<MirrorPlan> plan);
  void setCopying(std::optional<CopyBytes> copying);
  void setSummary(std::optional<MirrorSummary> summary);
  void setProblem(std::optional<std::string> problem);
  void setExplanation(std::optional<agent::AgentAnswer> explanation);
  void setWaitingFor(std::optional<std::string> waitingFor);
  void setStopping(bool stopping);
  /// What the copy waits for now changed (none: it waits for nobody).
  void writerWaitChanged(const std::optional<LockWait>& wait);

  void compareFinished(const CompareResult& result, const Destination& a, const Destination& b);
  void copyFinished(const CopyResult& result, const std::set<std::string>& placedOnA,
                    const std::set<std::string>& placedOnB);
  void startTurnTimer();
  void turnTick();
  /// Pauses the copying while another job carries to either drive, and resumes it after.
  void giveWay();
  /// The engine reached its pause, or left it: the drive record says whether the mirror has
  /// stopped for another job (control: the mirror's that told it; an older one's word is dropped).
  void pauseReachedChanged(const RunControl* control);
  /// Tells the drive record which drives the copying writes to, or that it writes to none.
  void markDrives();
  /// Posts a notification unless the sheet is shown and the app is in front.
  void notifyUser(const std::string& title, const std::string& body);
  void releaseSleep();

  /// A place saved with a volume UUID is here only while a volume with that UUID is mounted: a
  /// mount point folder left behind is not the drive.
  bool sidePresent(int side) const override;
  std::optional<std::int64_t> queryFree(const std::filesystem::path& folder) const override {
    return freeBytes(folder);
  }
  std::optional<std::int64_t> queryTotal(const std::filesystem::path& folder) const override {
    return totalBytes(folder);
  }
  Date now() const override { return clock_.now(); }
  VessikLook lookValue() const override { return services_.look; }

  Services services_;
  Clock& clock_;
  DemoTrace& trace_;
  DriveUse& driveUse_;
  std::unique_ptr<SleepAssertion> ownSleep_;
  SleepAssertion& sleep_;
  Background background_;
  std::shared_ptr<GuiRelay> relay_;
  std::stop_source wordsStop_;
  int wordsWithSpeaker_ = 0;  // asks whose live trace moment is still open
  MirrorState state_;
  std::shared_ptr<RunControl> control_;
  std::optional<Clock::Ticket> turnTimer_;
  bool marksDrives_ = false;  // the drive record holds this mirror's drives
};

}  // namespace vessik::app
