#pragma once
// The tidy feature's one model: it walks one folder at a time from check-in through the scan,
// the plan (made again on every option change), the carry and the hand-back with undo, and keeps
// the recent tidies. Lives on the GUI thread; the Tidy window and the front desk read it.
//
// Every observed field notifies only when its value really changes (records by their equality);
// `refining` notifies on every assignment. Scans, plans, carries and undos each run on a thread
// of their own; their progress and then their outcome come back to the GUI thread in order and
// are dropped once the Tidier is gone.

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/store_file.hpp"
#include "Vessik/run/background.hpp"
#include "Vessik/tidy/refine_folder_list.hpp"
#include "Vessik/tidy/tidy_refine.hpp"
#include "Vessik/tidy/tidy_services.hpp"
#include "Vessik/tidy/tidy_state.hpp"
#include "engine/backup/records/run_control.hpp"

namespace vessik::app {

class Tidier : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString stage READ stageText NOTIFY stageChanged)
  Q_PROPERTY(QString source READ sourceText NOTIFY sourceChanged)
  Q_PROPERTY(QVariant scan READ scanValue NOTIFY scanChanged)
  Q_PROPERTY(QVariant reading READ readingValue NOTIFY readingChanged)
  Q_PROPERTY(QVariant plan READ planValue NOTIFY planChanged)
  Q_PROPERTY(bool planning READ planning NOTIFY planningChanged)
  Q_PROPERTY(QVariant carrying READ carryingValue NOTIFY carryingChanged)
  Q_PROPERTY(QVariant started READ startedValue NOTIFY startedChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
  Q_PROPERTY(QVariant summary READ summaryValue NOTIFY summaryChanged)
  Q_PROPERTY(QVariant undoneCount READ undoneCountValue NOTIFY undoneCountChanged)
  Q_PROPERTY(bool undoing READ undoing NOTIFY undoingChanged)
  Q_PROPERTY(QVariant problem READ problemValue NOTIFY problemChanged)
  Q_PROPERTY(QVariant recents READ recentsValue NOTIFY recentsChanged)
  Q_PROPERTY(QVariant refining READ refiningValue WRITE setRefiningValue NOTIFY refiningChanged)
  Q_PROPERTY(QString layout READ layoutText WRITE setLayoutText NOTIFY layoutChanged)
  Q_PROPERTY(bool monthNumbers READ monthNumbers WRITE setMonthNumbers NOTIFY monthNumbersChanged)
  Q_PROPERTY(bool keepNames READ keepNames WRITE setKeepNames NOTIFY keepNamesChanged)
  Q_PROPERTY(QVariant prefixes READ prefixesValue NOTIFY prefixesChanged)
  Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY modeChanged)
  Q_PROPERTY(QVariant undated READ undatedValue WRITE setUndatedValue NOTIFY undatedChanged)
  Q_PROPERTY(QString target READ targetText WRITE setTargetText NOTIFY targetChanged)
  Q_PROPERTY(int planGeneration READ planGeneration NOTIFY planGenerationChanged)
  // Whether there is a scan, plan or summary: what views test instead of reading the whole value.
  Q_PROPERTY(bool hasScan READ hasScan NOTIFY scanChanged)
  Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
  Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
  Q_PROPERTY(QString sourceName READ sourceNameText NOTIFY sourceChanged)
  Q_PROPERTY(bool needsUndatedAnswer READ needsUndatedAnswer NOTIFY stateChanged)
  Q_PROPERTY(bool canReorganizeInPlace READ canReorganizeInPlace NOTIFY stateChanged)
  Q_PROPERTY(bool canUndo READ canUndo NOTIFY stateChanged)
  Q_PROPERTY(QString stageLine READ stageLineText NOTIFY stateChanged)
  Q_PROPERTY(QString planSentence READ planSentenceText NOTIFY stateChanged)
  Q_PROPERTY(QString title READ titleText NOTIFY sourceChanged)
  Q_PROPERTY(QVariantList steps READ stepsValue NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap checkInView READ checkInView NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap planView READ planView NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap carryView READ carryView NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap handBackView READ handBackView NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap refineView READ refineView NOTIFY stateChanged)
  Q_PROPERTY(vessik::app::RefineFolderList* refineRows READ refineRows CONSTANT)

 public:
  using Stage = TidyStage;
  using Layout = TidyLayout;
  using Split = TidySplit;
  using Recent = TidyRecent;
  using Refining = TidyRefining;
  using Names = std::map<std::string, std::string>;

  /// The observed fields, in declaration order.
  enum class Field {
    stage,
    source,
    scan,
    reading,
    plan,
    planning,
    carrying,
    started,
    paused,
    summary,
    undoneCount,
    undoing,
    problem,
    recents,
    refining,
    layout,
    monthNumbers,
    keepNames,
    prefixes,
    mode,
    undated,
    target,
  };
  Q_ENUM(Field)

  /// The process's one Tidier, with this computer's services; made on first use.
  static Tidier& shared();

  /// Reads the recents from services.storeFolder/"tidies.json"; writes nothing.
  explicit Tidier(TidyServices services, QObject* parent = nullptr);
  ~Tidier() override;

  const TidyState& state() const { return state_; }
  const TidyServices& services() const { return services_; }

  // Plain fields.
  /// The user's names for places; read again at every plan.
  std::function<Names()> placeNames = [] { return Names(); };
  /// Saved file-name prefixes by camera preset id; read again at every use.
  std::function<Names()> savedPrefixes = [] { return Names(); };
  /// Brings the Tidy window forward; none until the shell sets it.
  std::function<void()> show;
  /// The pause and stop switch of the latest scan or carry; none before the first.
  const std::shared_ptr<RunControl>& control() const { return control_; }
  int planGeneration() const { return planGeneration_; }
  SleepAssertion& sleep() { return *services_.sleep; }

  // Operations.
  /// Asks for a folder, then checks it in; a cancelled dialog changes nothing.
  Q_INVOKABLE void chooseFolder();
  /// Starts the scan of folder; while busy only brings the window forward.
  void checkIn(const std::filesystem::path& folder);
  Q_INVOKABLE void checkIn(const QString& folder) {
    checkIn(std::filesystem::path(folder.toStdString()));
  }
  /// Back to the choose screen, unless busy; problem, recents and options stay.
  Q_INVOKABLE void startOver();
  /// Plans again in the plan stage with a scan; otherwise does nothing.
  void replan();
  /// Asks where a copy goes; a cancelled dialog changes nothing.
  Q_INVOKABLE void chooseTarget();
  /// Reads the free space of the copy's drive again for the preview, the room line and the go
  /// button (the window is back in front: room may have been made or used meanwhile).
  Q_INVOKABLE void readRoomAgain();
  /// Carries the plan out, when there is one, no re-plan runs and no question is open.
  Q_INVOKABLE void carry();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void resume();
  Q_INVOKABLE void stop();
  /// Takes back the in-place tidy just handed back, and only that one.
  Q_INVOKABLE void undo();

  // Refining a tidied folder; each does nothing without what it needs.
  /// Starts a refine of root (on folder when given): reuses the tidy just handed back when it
  /// can, else scans root. While busy only brings the window forward.
  void startRefining(const std::filesystem::path& root, std::optional<std::string> folder);
  Q_INVOKABLE void startRefining(const QString& root);
  /// Makes the refine's plan from its scan, folder and split, here on the GUI thread.
  void planRefine();
  /// The sheet's rows: a folder or a split chosen, the last apply forgotten, planned again.
  Q_INVOKABLE void chooseRefineFolder(const QString& folder);
  void chooseRefineSplit(Split split);
  Q_INVOKABLE void chooseRefineSplit(const QString& split);
  Q_INVOKABLE void applyRefining();
  Q_INVOKABLE void undoRefining();
  /// Worked out once per refine scan.
  const std::vector<SplittableFolder>& splittableFolders() const;
  std::optional<std::string> suggestedRefineFolder() const;
  std::vector<FootageCollection> refineCollections() const;
  /// Times the splittable folders were worked out (a new refine scan each).
  int splittableCounts() const { return splittableCounts_; }

  // Option fields; a new value plans again.
  void setLayout(Layout layout);
  void setMonthNumbers(bool numbers);
  void setKeepNames(bool keep);
  void setPrefixes(const Names& prefixes);
  /// The views' way in: the text made safe and cut to 6 characters, stored for camera.
  Q_INVOKABLE void setPrefix(const QString& camera, const QString& text);
  void setMode(TidyMode mode);
  void setUndated(std::optional<TidyOptions::Undated> undated);
  void setTarget(std::optional<std::filesystem::path> target);
  void setRecents(const std::vector<Recent>& recents);
  /// Notifies on every assignment.
  void setRefining(std::optional<Refining> refining);

  /// Takes state as it is and announces every field: for tools that show a state without the
  /// work that led to it. Starts nothing.
  void restore(TidyState state);
  /// Takes state as it is and announces only the fields that differ from the state before, as
  /// the Tidier's own changes do: for benchmarks that replay a job's reports. Starts nothing.
  void restoreChanges(TidyState state);

  /// Writes the recents to "tidies.json"; a failure is logged, and the list stays.
  void saveRecents();

  // Derived values.
  bool isBusy() const { return vessik::app::isBusy(state_); }
  bool needsUndatedAnswer() const { return vessik::app::needsUndatedAnswer(state_); }
  bool canReorganizeInPlace() const;
  bool canUndo() const { return vessik::app::canUndo(state_); }
  TidyOptions options() const;
  Q_INVOKABLE QString prefixFor(const QString& presetID) const;
  std::string prefixFor(const std::optional<std::string>& presetID) const;

  /// Jobs started whose calls have not all come back yet.
  int pendingWork() const { return relay_->pending(); }
  /// Progress reports stored from the job running now (or last).
  int reports() const { return reports_; }

  // Properties for QML.
  QString stageText() const { return toString(state_.stage); }
  QString sourceText() const;
  QVariant scanValue() const;
  bool hasScan() const { return static_cast<bool>(state_.scan); }
  bool hasPlan() const { return static_cast<bool>(state_.plan); }
  bool hasSummary() const { return state_.summary.has_value(); }
  QVariant readingValue() const;
  QVariant planValue() const;
  bool planning() const { return state_.planning; }
  QVariant carryingValue() const;
  QVariant startedValue() const;
  bool paused() const { return state_.paused; }
  QVariant summaryValue() const;
  QVariant undoneCountValue() const;
  bool undoing() const { return state_.undoing; }
  QVariant problemValue() const;
  QVariant recentsValue() const;
  QVariant refiningValue() const;
  void setRefiningValue(const QVariant& value);
  QString layoutText() const { return toString(state_.layout); }
  void setLayoutText(const QString& text);
  bool monthNumbers() const { return state_.monthNumbers; }
  bool keepNames() const { return state_.keepNames; }
  QVariant prefixesValue() const;
  QString modeText() const { return vessik::toString(state_.mode); }
  void setModeText(const QString& text);
  QVariant undatedValue() const;
  void setUndatedValue(const QVariant& value);
  QString targetText() const;
  void setTargetText(const QString& text);
  QString sourceNameText() const { return QString::fromStdString(state_.sourceName); }
  QString stageLineText() const { return QString::fromStdString(stageLine(state_)); }
  QString planSentenceText() const { return QString::fromStdString(planSentence(state_)); }

  // What the Tidy window's frame and check-in screens show.
  QString titleText() const;
  QVariantList stepsValue() const;
  /// The four column widths for a measured width.
  Q_INVOKABLE QVariantList columnWidths(double width, bool peek) const;
  /// The check-in screens' words: volumeLine, phase (or null), findings, countLine, dateSpan,
  /// cameraCount. The findings are worked out once per scan.
  QVariantMap checkInView() const;
  /// Times the findings were worked out.
  int findingsCounts() const { return findingsCounts_; }
  /// The plan screen's, the preview's and the option summary's words: question, questionList,
  /// reassurance, goTitle, goEnabled, guardLine, examplePath, targetLocation, roomLine, chips
  /// [{camera, prefix}], summary, tally, and with a plan preview {now, after, root, notes,
  /// landingCount}. The preview is worked out once per plan.
  QVariantMap planView() const;
  /// The destination folders the preview lists, every one or the first eight, with the button's
  /// title ("" without one).
  Q_INVOKABLE QVariantMap previewFolders(bool showAll) const;
  /// The carry screen's words: done, ofTotal, fraction, detail, and file {name, folder} when
  /// known.
  QVariantMap carryView() const;
  /// Times the preview was worked out.
  int previewCounts() const { return previewCounts_; }
  /// The plan on screen copies onto a drive known to lack the room the tidy asks for: the room
  /// note warns, and the go button and carry do nothing.
  bool isRoomShort() const;

  /// The hand-back screen's words: caption, headline, undone (bool), confirmation {ok, text},
  /// rows [{tone, title, detail, count}], showUndo, undoTitle, split {caption, rows [{folder,
  /// name, detail}], button}, receiptName. Empty without a summary and a plan.
  QVariantMap handBackView() const;
  /// The folders still worth splitting after the tidy on screen; worked out once per scan and
  /// plan.
  const std::vector<SplittableFolder>& splitSuggestions() const;
  /// Times the suggestions were worked out.
  int suggestionCounts() const { return suggestionCounts_; }
  /// The receipt of the tidy on screen at the clock's now; empty without a summary and a plan.
  std::string receiptText() const;
  /// Writes the receipt to path as UTF-8, atomically; an empty path (a cancelled dialog) writes
  /// nothing. A failure is logged and otherwise silent. True when written.
  Q_INVOKABLE bool saveReceipt(const QString& path);
  /// Shows the tidied folder in the file manager.
  Q_INVOKABLE void revealTidied();
  /// Starts a refine of the tidied folder, on folder ("" is the top) or, when null, on none.
  Q_INVOKABLE void refineTidied(const QVariant& folder);

  /// The refine sheet's words: state, rootName, readingFraction (-1: unknown), picked, choices
  /// [{split, title, subtitle, available, picked}], headline, insideLine, now/after cards,
  /// landings [{name, count, names}], stayLine, collectionsNote, doneLine, problem, buttons
  /// {applied, splitTitle, splitEnabled, undoEnabled}, working. Empty without a refine.
  QVariantMap refineView() const;
  /// The sheet's folder rows (folder, name, hint, files, indent) of the refine's scan; each row
  /// is worked out when first read. Empty without a refine scan; owned by the Tidier.
  RefineFolderList* refineRows() const { return refineRows_; }
  /// Times the sheet's folder rows were made from a new refine scan.
  int refineRowCounts() const { return refineRowCounts_; }
  /// Shows the picked folder of the refine in the file manager; nothing without one.
  Q_INVOKABLE void revealRefined();

 Q_SIGNALS:
  /// After every real change of a field (and every assignment of refining).
  void fieldChanged(vessik::app::Tidier::Field field);
  /// After every change of any field: the derived values may differ.
  void stateChanged();
  void stageChanged();
  void sourceChanged();
  void scanChanged();
  void readingChanged();
  void planChanged();
  void planningChanged();
  void carryingChanged();
  void startedChanged();
  void pausedChanged();
  void summaryChanged();
  void undoneCountChanged();
  void undoingChanged();
  void problemChanged();
  void recentsChanged();
  void refiningChanged();
  void layoutChanged();
  void monthNumbersChanged();
  void keepNamesChanged();
  void prefixesChanged();
  void modeChanged();
  void undatedChanged();
  void targetChanged();
  void planGenerationChanged();
  /// A job was started ("scan", "plan", "carry", "undo"); generation is the plan's for a plan,
  /// else the job's number.
  void jobStarted(const QString& kind, int generation);
  /// A job's outcome came back and was dropped (a stale plan).
  void jobDropped(const QString& kind, int generation);
  /// A progress report was stored.
  void reported();
  /// The keep-awake assertion was asked for (held true) or let go.
  void keepAwake(bool held, const QString& reason);

 private:
  template <class Result>
  struct Outcome {
    std::optional<Result> value;
    std::string failure;
  };
  struct Gate;

  /// Stores value; announces field only when it differs.
  template <class T>
  bool set(Field field, T TidyState::*member, T value) {
    if (state_.*member == value) return false;
    state_.*member = std::move(value);
    announce(field);
    return true;
  }
  void announce(Field field);
  /// Starts one job on a thread of its own; progress is stored by onReport, the outcome
  /// handed to finish, both on the GUI thread while this Tidier lives.
  template <class Result>
  void startJob(const char* kind, int generation, std::function<Result(const TidyProgressFn&)> work,
                std::function<void(const TidyProgress&)> onReport,
                std::function<void(Outcome<Result>)> finish);
  void checkInFinished(Outcome<TidyScan> outcome, const std::filesystem::path& folder);
  void planFinished(Outcome<TidyPlan> outcome, int generation);
  void carryFinished(Outcome<TidySummary> outcome, const std::shared_ptr<const TidyPlan>& plan);
  void undoFinished(Outcome<TidySummary> outcome, const std::filesystem::path& folder);
  /// Changes the refine on screen when it is still the one with token; false when it is gone.
  bool editRefining(int token, const std::function<void(Refining&)>& edit);
  void refineJobEnded();
  void refineScanFinished(Outcome<TidyScan> outcome, int token);
  void applyRefiningFinished(Outcome<TidySummary> outcome,
                             const std::shared_ptr<const TidyPlan>& plan, int token);
  void undoRefiningFinished(Outcome<TidySummary> outcome,
                            const std::shared_ptr<const TidyPlan>& plan, int token);
  /// The plan screen's words that follow from the scan alone, once per scan.
  void workOutScanWords() const;
  /// The preview's words, once per plan.
  void workOutPreview() const;
  /// Takes the identity of the drive the target lies on now, for the plans to come.
  void takeTargetVolume();
  void holdSleep(const QString& reason);
  void releaseSleep();
  Date now() const;

  TidyServices services_;
  TidyState state_;
  StoreFile recentsFile_;
  std::shared_ptr<RunControl> control_;
  /// The identity of the target's drive when the target was chosen; each copy plan carries it.
  std::optional<std::string> targetVolume_;
  int planGeneration_ = 0;
  /// planGeneration_ as the plan jobs read it: one that is already stale when it starts skips
  /// the engine's work, so quick option changes never hold many plans at once.
  std::shared_ptr<std::atomic<int>> currentPlan_ = std::make_shared<std::atomic<int>>(0);
  int jobNumber_ = 0;
  int reports_ = 0;
  int refineToken_ = 0;
  mutable std::shared_ptr<const TidyScan> splittableOf_;
  mutable std::vector<SplittableFolder> splittable_;
  mutable int splittableCounts_ = 0;
  std::string volumeLine_;
  mutable std::shared_ptr<const TidyScan> findingsOf_;
  mutable QVariantMap findings_;
  mutable int findingsCounts_ = 0;
  struct ScanWords {
    QString question;
    QString questionList;
    std::vector<TidyCamera> cameras;  // the first six
  };
  mutable std::shared_ptr<const TidyScan> scanWordsOf_;
  mutable ScanWords scanWords_;
  mutable std::shared_ptr<const TidyPlan> previewOf_;
  mutable QVariantMap preview_;
  mutable std::vector<TidyLanding> landings_;
  mutable int previewCounts_ = 0;
  mutable bool roomShort_ = false;
  mutable std::optional<std::int64_t>
      previewFree_;  // the free space the preview was worked out with
  mutable std::pair<std::shared_ptr<const TidyScan>, std::shared_ptr<const TidyPlan>>
      suggestionsOf_;
  mutable std::vector<SplittableFolder> suggestions_;
  mutable bool suggestionsMade_ = false;
  mutable int suggestionCounts_ = 0;
  RefineFolderList* refineRows_;
  int refineRowCounts_ = 0;
  mutable std::optional<std::filesystem::path> locationOf_;
  mutable QString location_;
  std::shared_ptr<GuiRelay> relay_;
  std::vector<std::weak_ptr<Gate>> gates_;
};

}  // namespace vessik::app
