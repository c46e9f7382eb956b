#pragma once
// `vessik-app-tool run` after the run: the review checks' answer given on the command line,
// library notes through the tool's own queue (a stand-in describer that waits on the tool's
// clock, or the real one), the save dialog's answer, the after-run actions and their lines.

#include <QObject>
#include <QPointer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/run/run_model.hpp"
#include "engine/core/json.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/notes/review_check.hpp"

namespace vessik::app {

class Clock;
class DemoTrace;
class NotesWorker;

struct AfterRunOptions {
  std::optional<std::vector<ReviewFlag>> reviewFlags;  // what the checks answer for the copies
  std::optional<double> describeSeconds;               // the stand-in describer's time a file
  bool untilNotes = false;                             // the end waits for the notes job
  bool untilShare = false;                             // the end waits for the share video
};

/// Takes flag, reading its value through next, when it is one of the options above; false for
/// any other flag. Throws std::invalid_argument on a bad value.
bool parseAfterRunOption(const std::string& flag, const std::function<std::string()>& next,
                         AfterRunOptions& into);

/// The lines of the tool's file-manager calls: {"uris": [file URIs]} and {"url": file URI}.
json::Value revealLine(const std::vector<std::filesystem::path>& items);
json::Value openLine(const std::filesystem::path& item);

/// The after-run fields a watch can name (reviewFlags, reviewChecked, reviewing, asked, answer,
/// answering, cameraNameAnswered); none for any other name.
std::optional<json::Value> afterRunField(const RunState& state, const std::string& name);

/// Lives on the GUI thread beside the run model it follows.
class AfterRun {
 public:
  using Print = std::function<void(const char* key, json::Value value)>;

  /// desktop posts the queue's notification; roots tell whether a copy is still plugged in.
  AfterRun(const AfterRunOptions& options, Clock& clock, Print print,
           std::shared_ptr<Desktop> desktop, DemoTrace* trace, MountRoots roots);
  /// Lets every describing thread waiting on the clock go, so none outlives the tool.
  ~AfterRun();

  /// Gives the model's services the review checks and the tool's notes queue.
  void provide(RunModel::Services& services);
  /// Follows model (made with those services): its save-dialog requests and the queue's line.
  void follow(RunModel& model);
  /// The model's field changed: a new notes job is followed and printed.
  void fieldChanged(RunModel::Field field);

  /// Carries out one of the after-run actions; false when verb names none of them. Throws
  /// std::invalid_argument on a bad argument. The actions that only mean something once the run
  /// has ended (all but ask and rename) wait, in order, for the done stage and the review's flags.
  bool act(const std::string& verb, const std::string& arg);

  /// Notes jobs at work off the GUI thread, or with answers not yet run, less the stand-in
  /// describer's waits on the clock (time moving is what ends those).
  int pendingWork() const;
  /// With --until notes, the run's notes job is queued or working; with --until share, the
  /// run's share video is waiting or being made.
  bool holdsEnd() const;

 private:
  class Waits;
  void printStatus();
  void runWaiting();

  AfterRunOptions options_;
  Clock& clock_;
  Print print_;
  QObject context_;  // queued calls and connections die with it
  std::shared_ptr<Waits> waits_;
  std::unique_ptr<NotesWorker> worker_;
  std::shared_ptr<ReviewChecks> review_;
  RunModel* model_ = nullptr;
  QPointer<NotesJob> followed_;  // null once that job is gone
  QMetaObject::Connection jobConnection_;
  std::optional<std::optional<std::string>> status_;         // the queue's line as printed
  std::optional<std::string> saveTo_;                        // the save dialog's next answer
  std::deque<std::pair<std::string, std::string>> waiting_;  // actions waiting for the end
};

}  // namespace vessik::app
