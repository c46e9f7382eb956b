#pragma once
// The library-notes queue: jobs made after a run, worked off one at a time. For each copy of a
// job the describer looks inside the new photos and clips off the GUI thread, the days are worded
// by the job's assistant (a day found on two copies once), and the drive's notes folder is
// written. Every job's state and the queue's list change on the GUI thread only.

#include <QObject>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Vessik/run/background.hpp"
#include "Vessik/run/run_services.hpp"
#include "Vessik/runwords/notes_state.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/core/mount_roots.hpp"

namespace vessik::app {

class Clock;
class DemoTrace;

/// One request for library notes. Only its state changes after it is made.
class NotesJob : public QObject {
  Q_OBJECT

 public:
  NotesJob(std::vector<NotesCopy> copies, std::map<std::string, std::string> cameraNames,
           agent::VessikAgent agent, std::optional<std::string> brain);

  const std::string id;  // a new UUID
  const std::vector<NotesCopy> copies;
  const std::map<std::string, std::string> cameraNames;
  const agent::VessikAgent agent;
  const std::optional<std::string> brain;  // the model's display name; none when rules speak

  const NotesState& state() const { return state_; }
  /// Tells observers only when the state differs.
  void setState(NotesState state);

 Q_SIGNALS:
  void stateChanged();

 private:
  NotesState state_ = NotesState::queued();
};

class NotesWorker : public QObject {
  Q_OBJECT
  // For the windows: the status line (null when none) and [{"id", "state"}] with the state's
  // case name ("working", "done", "failed", "idle", "queued").
  Q_PROPERTY(QVariant statusLine READ statusLineValue NOTIFY statusChanged)
  Q_PROPERTY(QVariantList jobs READ jobsValue NOTIFY statusChanged)

 public:
  /// What the queue works with; tests give fakes.
  struct Services {
    std::shared_ptr<NotesDescriber> describer;
    std::shared_ptr<Desktop> desktop;  // the notification and whether the app is in front
    Background background;             // where the describing, wording and writing run
    /// Holds (true) or lets go of (false) the queue's keep-awake with the given reason; the
    /// queue's own SleepAssertion when null.
    std::function<void(bool hold, const std::string& reason)> keepAwake;
    DemoTrace* trace = nullptr;                    // no trace when null
    Clock* clock = nullptr;                        // the wall clock when null
    std::shared_ptr<const MountRoots> mountRoots;  // this computer's when null
  };

  static constexpr int saveEvery = 40;
  static constexpr double notifyAfterSeconds = 20;

  /// The app's one queue, made on first use.
  static NotesWorker& shared();

  explicit NotesWorker(Services services, QObject* parent = nullptr);
  ~NotesWorker() override;

  /// Jobs queued or running, in the order they came.
  const std::vector<std::shared_ptr<NotesJob>>& jobs() const { return jobs_; }
  /// Appends the job (already queued) and starts it when nothing runs.
  void enqueue(std::shared_ptr<NotesJob> job);
  /// The queue's one line for the windows, or none when it is empty.
  std::optional<std::string> statusLine() const;
  bool running() const { return running_ != nullptr; }
  QVariant statusLineValue() const;
  QVariantList jobsValue() const;
  /// Jobs at work off the GUI thread whose calls to the GUI thread have not all run yet: it
  /// drops once a job's end has run here, whether it finished, failed or was stopped.
  int pendingWork() const { return relay_->pending(); }

 Q_SIGNALS:
  void jobsChanged();
  /// The jobs or one job's state changed.
  void statusChanged();

 private:
  class Run;
  void startNext();
  void ended(const std::shared_ptr<NotesJob>& job, Date started);

  Services services_;
  Clock& clock_;
  std::vector<std::shared_ptr<NotesJob>> jobs_;
  std::shared_ptr<Run> running_;
  std::shared_ptr<GuiRelay> relay_;
  bool awake_ = false;
};

}  // namespace vessik::app
