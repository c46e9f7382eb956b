#pragma once
// The shared folder sorter: the user picks a folder, the sorter looks inside every photo and clip
// on this computer (reusing notes that still hold), proposes collections, has the assistant name
// the trips, asks at most one question, takes renames, and on save writes the collections beside
// the folder's notes and remembers the sort. No photo or clip is ever moved or changed.
//
// Every field lives on the GUI thread. Listing, looking, writing the catalog, grouping and
// naming run through the background; their answers come back in order through a relay. The
// sorter owns that work: shutDown() stops it and waits for it.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/foundation/store_file.hpp"
#include "Vessik/run/background.hpp"
#include "Vessik/run/run_services.hpp"
#include "Vessik/sorting/hub_board.hpp"
#include "Vessik/sortwords/recent_sorts.hpp"
#include "Vessik/sortwords/sort_state.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/collections/periods.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik {
class RunControl;
}

namespace vessik::app {

class Clock;
class SleepAssertion;

class FolderSorter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap state READ stateMap NOTIFY stateChanged)
  Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
  Q_PROPERTY(QString folderName READ folderNameText NOTIFY folderChanged)
  Q_PROPERTY(int total READ total NOTIFY totalChanged)
  Q_PROPERTY(int inCloud READ inCloud NOTIFY inCloudChanged)
  Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
  /// The plan's collections in order: {id, name, code, source, count}.
  Q_PROPERTY(QVariantList planRows READ planRows NOTIFY planChanged)
  /// The plan's distinct files.
  Q_PROPERTY(int planFiles READ planFiles NOTIFY planChanged)
  /// {id, name, files, months, years}, or null.
  Q_PROPERTY(QVariant question READ questionValue NOTIFY questionChanged)
  /// {looked, total} after a stopped sort made a plan, or null.
  Q_PROPERTY(QVariant partial READ partialValue NOTIFY partialChanged)
  Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
  Q_PROPERTY(bool stopping READ stopping NOTIFY stoppingChanged)
  Q_PROPERTY(QString statusLine READ statusLineText NOTIFY statusLineChanged)
  Q_PROPERTY(int sortCount READ sortCount NOTIFY sortsChanged)
  Q_PROPERTY(QVariantList sorts READ sortsValue NOTIFY sortsChanged)
  Q_PROPERTY(QObject* hub READ hubObject CONSTANT)

 public:
  /// What the sorter works with; tests give fakes.
  struct Services {
    std::shared_ptr<NotesDescriber> describer;  // the local look when null
    std::shared_ptr<Desktop> desktop;           // the session's when null
    Background background;                      // the thread pool when empty
    Clock* clock = nullptr;                     // the wall clock when null
    std::filesystem::path storeFolder;          // storeFolder() when empty
    std::filesystem::path userDataFolder;       // userDataFolder() when empty
    /// Whether the folder lies on this computer's own disk; none when it cannot be told. The
    /// disk inspector's answer when null.
    std::function<std::optional<bool>(const std::filesystem::path&)> isInternal;
    /// Whether the folder lies on a camera card; the volume's isCard or the card layout when null.
    std::function<bool(const std::filesystem::path&)> onCard;
    /// Whether a file's content is not on this computer; LibraryNotes::isCloudPlaceholder when
    /// null. Called off the GUI thread.
    std::function<bool(const std::filesystem::path&)> isCloudPlaceholder;
    /// Holds (true) or lets go of (false) the keep-awake; the sorter's own SleepAssertion when
    /// null.
    std::function<void(bool hold, const std::string& reason)> keepAwake;
  };

  static constexpr int saveEvery = 40;
  static constexpr double notifyAfterSeconds = 20;
  static constexpr const char* awakeReason = "Vessik is sorting a folder";

  /// The app's one sorter, made on first use with this computer's services.
  static FolderSorter& shared();

  explicit FolderSorter(Services services, QObject* parent = nullptr);
  ~FolderSorter() override;

  // Fields.
  const SortState& state() const { return state_; }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  HubBoard& hub() { return *hub_; }
  int total() const { return total_; }
  int inCloud() const { return inCloud_; }
  const std::optional<ShootCollections>& plan() const { return plan_; }
  const std::optional<SplitQuestion>& question() const { return question_; }
  const std::optional<std::string>& problem() const { return problem_; }
  bool stopping() const { return stopping_; }
  const std::optional<std::pair<int, int>>& partial() const { return partial_; }
  const std::vector<FileNote>& planNotes() const { return planNotes_; }
  const std::optional<SortedShootRef>& planRef() const { return planRef_; }
  const std::vector<RecentSort>& sorts() const { return sorts_; }
  bool keepingAwake() const { return awake_; }

  /// Shows the saved sort; set by the front desk (start-up until then).
  std::function<void(const SortedShootRef&)> open;
  /// Called when a plan is ready.
  std::function<void()> landed;
  /// Asks for a folder and sorts it: "Sort a Folder…" calls it.
  std::function<void()> pick;
  /// The mounted volume holding a folder (the watcher's), for names and cards; none when unset.
  std::function<std::optional<MountedVolume>(const std::filesystem::path&)> volumeOf;

  // Operations. Each does nothing in a state it does not apply to.
  /// Starts sorting folder unless a sort is under way; returns at once.
  void sort(const std::filesystem::path& folder, agent::VessikAgent agent);
  /// Asks for a folder with the desktop's dialog, then sorts it.
  void chooseAndSort(agent::VessikAgent agent);
  /// Asks a sort under way to stop; it ends with what it has.
  Q_INVOKABLE void stop();
  /// Splits the main collection by period, or keeps it whole (none).
  void answerSplit(std::optional<Collections::Period> period);
  /// Renames a collection of the plan; a trip keeps its date range.
  void rename(const std::string& id, const std::string& name);
  /// Writes the plan's collections beside the folder's notes and remembers the sort.
  Q_INVOKABLE void save();
  /// Ends a sort in state: stopping cleared, keep-awake let go.
  void finish(SortState state);
  /// The front desk writes the state too. Notifies only on a change.
  void setState(SortState state);

  /// The desk's line about the sort; none when idle or failed.
  std::optional<std::string> statusLine() const;
  /// The folder's name as the file manager shows it; "" without a folder.
  std::string folderName() const;

  // Recent sorts.
  /// Writes the list to "sorts.json"; a failure is logged.
  void saveSorts();
  /// Puts recent at the head (one entry per folder) and saves.
  void remember(RecentSort recent);
  /// Drops every sort of this folder path and saves, also when none was listed.
  void forgetSort(const std::string& path);
  /// Notifies only when the list differs; writes nothing.
  void setSorts(std::vector<RecentSort> sorts);
  /// Where folder's notes live (none: inside it), with this sorter's disk and card answers.
  std::optional<std::filesystem::path> notesFolder(const std::filesystem::path& folder) const;

  /// Work started off the GUI thread and not yet finished.
  int pendingWork() const;
  /// Stops the sort under way, drops its answers, waits for its work to end and leaves the state
  /// idle if it was busy. The app calls it when it quits; the destructor too.
  void shutDown();

  // For QML.
  QVariantMap stateMap() const;
  QString stateName() const;
  QString folderNameText() const { return QString::fromStdString(folderName()); }
  bool hasPlan() const { return plan_.has_value(); }
  QVariantList planRows() const;
  int planFiles() const;
  QVariant questionValue() const;
  QVariant partialValue() const;
  /// rename for QML.
  Q_INVOKABLE void renameCollection(const QString& id, const QString& name) {
    rename(id.toStdString(), name.toStdString());
  }
  /// answerSplit for QML: "month", "year", or "none" to keep the collection whole.
  Q_INVOKABLE void answer(const QString& period);
  QString problemText() const { return QString::fromStdString(problem_.value_or("")); }
  QString statusLineText() const { return QString::fromStdString(statusLine().value_or("")); }
  int sortCount() const { return static_cast<int>(sorts_.size()); }
  /// The recent sorts as "sorts.json" holds them.
  QVariantList sortsValue() const;
  QObject* hubObject() { return hub_.get(); }
  Q_INVOKABLE void pickFolder() {
    if (pick) pick();
  }

 Q_SIGNALS:
  void stateChanged();
  void folderChanged();
  void totalChanged();
  void inCloudChanged();
  void planChanged();
  void questionChanged();
  void problemChanged();
  void stoppingChanged();
  void partialChanged();
  void sortsChanged();
  void statusLineChanged();
  /// After every write of "sorts.json" (tools and tests follow it).
  void sortsWritten();
  /// A notification was posted (tools and tests follow it).
  void notified(const QString& title, const QString& body);

 private:
  struct Run;
  class Work;

  void startWork(std::function<void()> work);
  bool current(const std::shared_ptr<Run>& run) const { return run == run_ && !closed_; }
  void found(const std::shared_ptr<Run>& run, std::vector<std::string> files, int inCloud);
  void looked(const std::shared_ptr<Run>& run, std::vector<FileNote> notes, bool gone);
  void grouped(const std::shared_ptr<Run>& run, ShootCollections plan);
  void nameNext(const std::shared_ptr<Run>& run, std::size_t index);
  void landPlan(const std::shared_ptr<Run>& run);
  /// Lets go of the run's folder, then finishes in state.
  void end(const std::shared_ptr<Run>& run, SortState state);
  void holdAwake(bool hold);
  std::optional<MountedVolume> volumeHolding(const std::filesystem::path& folder) const {
    return volumeOf ? volumeOf(folder) : std::nullopt;
  }

  void setFolder(std::optional<std::filesystem::path> folder);
  void setTotal(int total);
  void setInCloud(int inCloud);
  void setPlan(std::optional<ShootCollections> plan);
  void setQuestion(std::optional<SplitQuestion> question);
  void setProblem(std::optional<std::string> problem);
  void setStopping(bool stopping);
  void setPartial(std::optional<std::pair<int, int>> partial);
  void updateStatusLine();

  Services services_;
  Clock& clock_;
  std::unique_ptr<HubBoard> hub_;
  std::unique_ptr<SleepAssertion> sleep_;  // when services give no keep-awake
  StoreFile sortsFile_;

  SortState state_;
  std::optional<std::filesystem::path> folder_;
  int total_ = 0;
  int inCloud_ = 0;
  std::optional<ShootCollections> plan_;
  std::optional<SplitQuestion> question_;
  std::optional<std::string> problem_;
  bool stopping_ = false;
  std::optional<std::pair<int, int>> partial_;
  std::vector<FileNote> planNotes_;
  std::optional<SortedShootRef> planRef_;
  std::vector<RecentSort> sorts_;
  std::optional<std::string> statusLine_;
  bool awake_ = false;

  std::shared_ptr<RunControl> control_;
  std::shared_ptr<Run> run_;
  std::shared_ptr<GuiRelay> relay_;
  std::shared_ptr<Work> work_;
  std::stop_source stopAll_;  // ends the assistant's wait at shut-down
  bool closed_ = false;
};

}  // namespace vessik::app
