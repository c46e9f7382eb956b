#pragma once
// The observable state of the one backup run the app carries out at a time, from check-in to the
// stamped verdict and the eject. Lives on the GUI thread; windows read its properties.
//
// Every observed field goes through one rule: an equal value is stored without a signal, a
// different one emits fieldChanged (and the property's own signal where it has one). `phone` and
// `notesJob` hold objects and signal on every assignment. Words derived from the state are
// announced together by wordsChanged, at most once per turn of the event loop.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/plan_match.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/background.hpp"
#include "Vessik/run/engine_jobs.hpp"
#include "Vessik/run/meet_card_save.hpp"
#include "Vessik/run/run_services.hpp"
#include "Vessik/runwords/notch_state.hpp"
#include "Vessik/runwords/notes_state.hpp"
#include "Vessik/runwords/plan_questions.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "Vessik/runwords/run_view.hpp"
#include "assistant/escalation.hpp"
#include "assistant/reply_reading.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/backup/records/camera_profile.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/records/run_request.hpp"

namespace vessik {
class PhoneDevice;
class PhoneSource;
class VessikEngine;
class VolumeInspector;
}  // namespace vessik

namespace vessik::app {

class CardShelf;
class PhoneWatcher;
class DemoTrace;
class DriveUse;
class NotesWorker;
class RunStore;
class SetupStore;
class VolumeWatcher;

class RunModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(int stage READ stageIndex NOTIFY stageChanged)
  Q_PROPERTY(bool planning READ planning NOTIFY planningChanged)
  Q_PROPERTY(bool tipsHidden READ tipsHidden WRITE setTipsHidden NOTIFY tipsHiddenChanged)
  Q_PROPERTY(QString progressLine READ progressLineText NOTIFY progressLineChanged)
  Q_PROPERTY(
      QString cameraName READ cameraNameText WRITE setCameraNameText NOTIFY cameraNameChanged)
  Q_PROPERTY(int copyCount READ copyCount WRITE setCopyCount NOTIFY copyCountChanged)
  Q_PROPERTY(QString deskTitle READ deskTitleText NOTIFY wordsChanged)
  Q_PROPERTY(QString deskDetail READ deskDetailText NOTIFY wordsChanged)
  Q_PROPERTY(QString tip READ tipText NOTIFY wordsChanged)

 public:
  /// The observed fields, in declaration order.
  enum class Field {
    stage,
    card,
    phoneName,
    phone,
    phoneNeedsTrust,
    phoneLocked,
    readingPhone,
    phonePlaces,
    phonePlacesReady,
    phoneDone,
    camera,
    isNewCamera,
    snapshot,
    inventory,
    preflight,
    report,
    planning,
    cameraName,
    prefix,
    layout,
    monthStyle,
    copyCount,
    otherNames,
    shootTag,
    remember,
    mode,
    targets,
    copiesSaved,
    editingCopies,
    userChoseTargets,
    pickedFolders,
    checked,
    retries,
    failed,
    lost,
    progress,
    paused,
    cardCheck,
    summary,
    blockedError,
    catchingUp,
    catchTotal,
    ejected,
    newFiles,
    reviewFlags,
    reviewChecked,
    reviewing,
    notesJob,
    keptFiles,
    autopilotOffered,
    parityFill,
    secondCopySuggested,
    openPlanRow,
    shareVessikOffered,
    archive,
    planAdvice,
    handBackAdvice,
    escalationAdvice,
    tipsHidden,
    checkInStuck,
    progressLine,
    lastChecked,
    planChat,
    cameraNameSuggestion,
    cameraNameAnswered,
    ticketImages,
    shareRunVideo,
    shareRunToken,
    notchClosedStep,
    allowLowSpaceOnThisMac,
    suggestedOption,
    readingReply,
    asked,
    answer,
    answering,
    jumpTrigger,
    bellTrigger,
    dinging,
    toast,
    presentCards,
    nameQuestion,
    fallbackDate,
    useFileDates,
    clockDate,
    keepsClockDates,
    nameFromModel,
  };
  Q_ENUM(Field)

  static constexpr double planPauseSeconds = 0.3;
  static constexpr int tagLimit = 40;
  static constexpr int chunkSize = 8 * 1024 * 1024;

  /// What the model works with; tests give fakes.
  struct Services {
    RunStore* store = nullptr;
    SetupStore* setup = nullptr;
    CardShelf* shelf = nullptr;
    VolumeWatcher* volumes = nullptr;
    DemoTrace* trace = nullptr;
    std::shared_ptr<EngineJobs> jobs;
    Clock* clock = nullptr;           // the wall clock when null
    SleepAssertion* sleep = nullptr;  // the model's own on the system bus when null
    DriveUse* driveUse = nullptr;     // DriveUse::shared() when null
    std::shared_ptr<VolumeInspector> inspector;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<Assistant> assistant;
    std::shared_ptr<NotesDescriber> notes;
    std::shared_ptr<ReviewChecks> review;
    std::shared_ptr<Bell> bell;  // silent when null
    std::shared_ptr<Sharing> sharing;
    PhoneWatcher* phones = nullptr;
    /// Makes the source of a phone; PhoneSource over the device with the system's clock when null.
    std::function<std::shared_ptr<PhoneSource>(std::shared_ptr<PhoneDevice>)> openPhoneSource;
    /// The camera behind a card; the process's shared identifier when null.
    std::function<CardCamera(const MountedVolume&)> identifyCamera;
    /// Where the assistant and the review work; the thread pool when null.
    Background background;
    NotesWorker* notesWorker = nullptr;  // NotesWorker::shared() when null
    /// Paints the meet card as PNG; without it no card can be saved.
    MeetCardPainter meetCard;
    /// Where the meet card's save dialog starts: the user's Pictures folder when unset.
    std::optional<QString> picturesFolder;

    /// This computer's services over the app's stores: the engine's jobs, the disk inspector,
    /// the session's desktop, an AgentDesk over setup, the local describer and checks, no
    /// sharing yet, and no bell (the app gives the desk bell's).
    static Services ofThisComputer(VolumeWatcher& volumes, RunStore& store, SetupStore& setup,
                                   CardShelf& shelf);
  };

  /// The app's one model, with its own engine over the disks of this computer.
  RunModel(VolumeWatcher& volumes, RunStore& store, SetupStore& setup, CardShelf& shelf,
           QObject* parent = nullptr);
  /// The same, following this phone watcher (its change callback becomes the model's).
  RunModel(VolumeWatcher& volumes, PhoneWatcher& phones, RunStore& store, SetupStore& setup,
           CardShelf& shelf, QObject* parent = nullptr);
  explicit RunModel(Services services, QObject* parent = nullptr);
  ~RunModel() override;

  const RunState& state() const { return state_; }
  const Services& services() const { return services_; }

  // Properties.
  int stageIndex() const { return static_cast<int>(state_.stage); }
  bool planning() const { return state_.planning; }
  bool tipsHidden() const { return state_.tipsHidden; }
  QString progressLineText() const;
  QString cameraNameText() const { return QString::fromStdString(state_.cameraName); }
  int copyCount() const { return state_.copyCount; }

  // Setters of fields with effects of their own.
  /// Runs the stage handler after every assignment, given the previous stage.
  void setStage(Stage stage);
  /// Also writes "tipsHidden" to the settings on every assignment.
  void setTipsHidden(bool hidden);
  void setCameraName(std::string name);
  void setCameraNameText(const QString& name) { setCameraName(name.toStdString()); }
  /// The prefix made from name (prefixFromName).
  void setPrefix(std::string_view name);
  void setLayout(FolderLayout layout);
  void setMonthStyle(MonthStyle style);
  void setCopyCount(int count);
  void setOtherNames(std::map<std::string, std::string> names);
  /// Cut to its first 40 characters.
  void setShootTag(std::string tag);
  void setRemember(bool remember);
  void setMode(RunMode mode);
  void setPhone(std::shared_ptr<MediaSource> phone);
  void setNotesJob(std::shared_ptr<NotesJob> job);

  /// Any other observed field, by the rule above. True when it changed.
  template <class T>
  bool set(Field field, T RunState::*member, T value) {
    if (state_.*member == value) return false;
    state_.*member = std::move(value);
    notify(field);
    return true;
  }

  // Appends that never compare whole maps.
  void addChecked(int copy, int count = 1);
  void appendNewFile(int copy, std::string path);
  void appendKeptFile(int copy, std::string path);

  // --- Run request and planning ---
  /// None when neither a card nor a phone is checked in.
  std::optional<RunRequest> makeRunRequest() const;
  /// Other cameras' folders on the card, each with its camera's profile; the later camera wins.
  std::map<std::string, CameraProfile> folderProfiles() const;
  /// The copies in use, numbered from 1.
  std::vector<Destination> destinations() const;
  CameraProfile cameraProfile() const;
  /// Two copies, the second on the first plugged drive not in use yet; opens the copy editor.
  Q_INVOKABLE void prepareSecondCopy();
  /// Plans again, at once or after the pause; only in the check-in and plan stages.
  void startPlan(bool now = false);
  /// Drops the pending or running plan without changing the generation.
  void cancelPlan();
  /// The progress sentence for the current state, kept 4 s while its kind stays.
  void updateProgressLine();

  // --- Names and filing ---
  std::string folderCameraName(const FolderCamera& other) const;
  void renameCamera(const std::string& name);
  /// For a new camera with a model and a real preset, and no open name question: asks the
  /// assistant what photographers call it (its trace moment only when a model brain answers).
  void askCameraNameIfNew(const MountedVolume& card, const CardCamera& camera);

  // --- Check-in and reset ---
  Q_INVOKABLE void start();
  /// A fresh run for the card; refused while copying or recounting. autopilot: carry by itself
  /// once the plan stands and no question is open.
  void checkIn(const MountedVolume& card, bool autopilot = false);
  /// Checks in another plugged card; nothing for the card already in or one no longer mounted.
  void switchCard(const MountedVolume& volume);
  /// The plugged cards other than the checked-in one, by deskRank (equal ranks keep their order).
  std::vector<DeskCard> otherCards() const;
  /// The first of otherCards without a result on the shelf.
  std::optional<DeskCard> nextCard() const;
  /// 0 autopilot, 1 new or uncounted files, 2 nothing new, 3 backed up since plugged in.
  int deskRank(const DeskCard& card) const;
  /// What the history knows of this card's camera.
  PlanMatch planMatch(const MountedVolume& card, const CardCamera& camera) const;
  /// Starts the plan-stage timer: 0.35 s later, still in check-in, the stage becomes plan and
  /// autopilot may carry on. The check-in calls it right after starting the first plan.
  void enterPlanStage();
  /// Marks the check-in stuck when it still stands 5 s after it started.
  void watchCheckIn(Date started);
  void resetRun();
  void resetRunCounters();
  /// Looks for an existing archive in copy 1's folder, in the background, when no copies are
  /// saved; else clears the note.
  void scanFirstCopy();

  // --- Phone ---
  void checkInPhone(const std::string& name);
  /// Opens the watcher's phone as a source and lists it, off the GUI thread; then plans.
  void openPhone();
  /// The plan stage's "read the phone again": drops the source and lists the phone anew.
  void readPhoneAgain();
  /// The phone watcher's change: trust, ready, or the phone gone.
  void phoneChanged();
  void phoneLockChanged(bool locked);

  // --- Waits for another writer of a drive's records ---
  /// The job's waits for another writer, told through control, reach the progress line.
  void followWriterWaits(RunControl& control);
  /// What the job waits for now changed (none: it waits for nobody).
  void writerWaitChanged(const std::optional<LockWait>& wait);
  /// Counts the card again beside the carry (a plan that writes nothing) and takes only its
  /// report, while the carry of the same check-in goes on: another run of the card has ended.
  void countAgainBesideCarry();
  /// Reads the places of the source's photos in the background, then plans again.
  void loadPhonePlaces(std::shared_ptr<PhoneSource> source);
  void phonePlacesProgress(int done, int total);

  // --- Copy targets ---
  /// Targets and copy count from the saved copies, else the user's places, else the first two
  /// drives, else this computer.
  void loadTargets();
  /// At check-in: loadTargets, the second copy the user wished for, and the copies' row opened
  /// when none is saved.
  void loadCheckInTargets();
  /// The places offered for a copy: drives, this computer, picked folders, the targets.
  std::vector<CopyTarget> copyChoices() const;
  void setTarget(int copy, const CopyTarget& target);
  /// Asks the user for a folder ("Use this folder") and makes it the copy's target.
  Q_INVOKABLE void chooseFolder(int copy);
  Q_INVOKABLE void startEditingCopies();
  /// Moves saved copy `copy` to drive, saves the history and plans at once.
  void useDrive(int copy, const MountedVolume& drive);
  /// The drive is not a saved copy's: never offered again.
  void declineDrive(const MountedVolume& drive, bool editCopies);
  /// A saved copy whose drive is missing while a spare drive looks like it.
  std::optional<DriveQuestion> driveQuestion() const;
  /// The plan's conflicts while the user has not answered them.
  std::optional<ClockConflict> clockConflict() const;
  std::optional<DateConflict> dateConflict() const;

  // --- Volumes ---
  /// The volume watcher's change: prune the shelf, a card gone, the desk's cards, re-plan or
  /// resume a waiting copy.
  void volumesChanged();
  void refreshPresentCards();
  /// The checked-in card is gone.
  void cardRemoved();
  /// After the run, the card counts as out exactly while the watcher does not list it: a card
  /// pulled during the copy is out once the run ends, and one put back is in again.
  void followCardAfterRun();
  /// After a partial run, catches up a copy whose drive came back (up to 5 more tries, 1 s
  /// apart, while its drive is mounted but its folder not yet reachable).
  void resumeWaitingCopy(int attempt);
  /// After a run with two copies, compares them in the background and offers a catch-up.
  void recheckParity();
  /// A mirror of the app started or stopped writing: a plan under way is made again; no
  /// catch-up is offered for a drive it writes, and the copies are compared again once it stops.
  void mirroringChanged();

  // --- Autopilot ---
  void continueAutopilot();
  /// Withdraws an open autopilot offer, counting one decline for the camera.
  Q_INVOKABLE void declineAutopilot();
  Q_INVOKABLE void turnOnAutopilot();
  void applyCameraChoice();
  /// The key the history counts this card's camera by: the body key, else "card:" + the volume's
  /// UUID, else preset id ":" serial-or-model. None without a camera.
  std::optional<std::string> cameraID() const;
  /// Remember on, a camera that looks like one (or none), and autopilot on or a clean streak of 3.
  bool autopilotEligible() const;
  /// Saves this run's copies, the card's volume and its cameras in the history for the next
  /// check-in.
  void rememberPlan();

  // --- The user's actions ---
  Q_INVOKABLE void tryAgain();
  Q_INVOKABLE void carryAgain();
  Q_INVOKABLE void leaveRun();
  /// Pauses or resumes the carry under way (only in the carry stage with a run control).
  Q_INVOKABLE void togglePause();
  void setOtherCameraName(const std::string& key, const std::string& name);
  void fileClockFilesWithBatch();
  void fileClockFilesToday();
  Q_INVOKABLE void secondCopyLater();
  Q_INVOKABLE void startParityFill();
  /// Stops the carry under way (only in the carry stage with a run control), unpausing first.
  Q_INVOKABLE void stopCarry();
  /// After a finished run with the card still in: clears the run's results and plans again.
  Q_INVOKABLE void planAgain();
  /// Shows the card's DCIM folder, or its root, in the file manager.
  Q_INVOKABLE void revealCard();

  // --- Carry ---
  /// Starts the run when a request, a plan, a live copy and no open question allow; otherwise
  /// changes nothing.
  void carry();
  /// Copies what `to` lacks from `from` (missing files) as a short carry.
  void catchUp(const Destination& from, const Destination& to, int missing);
  /// Folds one event of the run or of a fill into the state.
  void handle(const EngineEvent& event);
  /// The run's or fill's stream ended with error: back to the plan after a stop, done after a
  /// failed fill from the desk, else blocked.
  void failOutcome(std::exception_ptr error);
  /// Shows text until a newer toast replaces it or 2.4 s pass.
  void showToast(const std::string& text);
  /// The run control of the job under way, if any.
  const std::shared_ptr<RunControl>& control() const { return control_; }
  /// Work off the GUI thread (reading the archive, the eject, the copies' comparison, the phone,
  /// the assistant, the review) started and not yet answered on the GUI thread.
  int pendingWork() const { return relay_->pending(); }
  /// The run's share video is being made away from the GUI thread.
  bool makingShareVideo() const { return shareVideoJob_ != nullptr; }
  /// The run's share video is waiting for its start on the clock, or being made.
  bool shareVideoPending() const {
    return shareVideoWaitsFor_ == state_.shareRunToken || makingShareVideo();
  }

  // --- Desk words ---
  std::string deskTitle() const;
  std::string deskDetail() const;
  std::optional<std::string> tip() const;
  QString deskTitleText() const { return QString::fromStdString(deskTitle()); }
  QString deskDetailText() const { return QString::fromStdString(deskDetail()); }
  /// Null when there is no tip.
  QString tipText() const;
  std::pair<std::string, std::string> problemWords() const;
  std::pair<std::string, std::string> handBackWords() const;

  // --- Run end ---
  /// Stamps the verdict after delay seconds (the recount stays on screen): history, shelf, offers,
  /// bell, notification, advice and the copy check.
  void finishRun(const RunSummary& summary, bool wasCatchUp, double delay);
  void recordRun(const RunSummary& summary);
  bool shouldOfferAutopilot(const RunSummary& summary) const;
  bool shouldSuggestSecondCopy(const RunSummary& summary) const;
  void notifyRunEnd(const RunSummary& summary);
  /// Compares copy 1 and copy 2 off the GUI thread and offers the catch-up of the lagging one.
  void compareCopiesAfterRun(const Destination& a, const Destination& b);

  // --- Eject ---
  Q_INVOKABLE void eject();
  void cardEjected();

  // --- Replies and advice ---
  /// A typed reply to the current question card: a yes takes a pending suggestion, anything
  /// else is read against the card's options off the GUI thread.
  void sendReply(const std::string& text);
  Q_INVOKABLE void reply(const QString& text) { sendReply(text.toStdString()); }
  /// Option `option` of the current question card; nothing outside its options.
  Q_INVOKABLE void choose(int option);
  /// Carries out one option of a question and records the answer in the chat.
  void choose(const PlanApproval::Action& action, const PlanApproval& question);
  /// Gives a found place a name of the user's (a blank one or the found name removes it), saves
  /// the history and plans again after the pause.
  Q_INVOKABLE void renamePlace(const QString& found, const QString& name);

  /// What a typed reply is read against.
  struct ReplyRequest {
    std::string reply;
    std::string question;
    std::string why;
    std::vector<std::string> options;
    std::optional<AgentFacts> facts;  // the run's facts for the plan
  };
  /// Reads a reply and calls done with the reading on the GUI thread. By default the assistant
  /// (the rules without one) reads it on a thread of its own.
  using ReplyReader =
      std::function<void(ReplyRequest, std::function<void(agent::ReplyReading)> done)>;
  void setReplyReader(ReplyReader reader) { replyReader_ = std::move(reader); }
  /// Asks the assistant the trimmed question (nothing when empty); the answer lands in `answer`
  /// unless the question is cleared or replaced first.
  void ask(const std::string& question);
  void ask(const char* question) { ask(std::string(question)); }
  Q_INVOKABLE void ask(const QString& question) { ask(question.toStdString()); }
  Q_INVOKABLE void clearAnswer();
  /// Advice of one kind for the facts now: the rules' words at once, a model's after the guard.
  /// The same facts twice start nothing; an answer made from older facts is dropped.
  void askAdvice(AgentTask task);
  /// Stores advice made from facts only while they are still the newest asked for its kind.
  void applyAdvice(const AgentAdvice& advice, AgentTask task, const AgentFacts& facts);
  /// Cancels every advice request and forgets the advice and the facts asked with.
  void clearAdvice();
  /// Asks the assistant for a better name for the detected camera; a suggestion lands in
  /// `cameraNameSuggestion` only while the question is open on the same card and name.
  void askCameraName();

  // --- The run's facts for the assistant ---
  /// None without a camera or a plan; after the run (hand-back, or escalate when done) none
  /// without a summary.
  std::optional<AgentFacts> agentFacts(AgentTask task) const;
  /// The rules' escalation the desk shows now: undated files before the carry, the result after.
  std::optional<agent::Escalation> escalation() const;
  std::optional<agent::Escalation> rulesTip() const { return escalation(); }
  /// The sentence that goes with the escalation, or none.
  std::optional<std::string> escalationLine() const;
  /// In the done stage, the hand-back advice's suggestions that still apply, in order.
  std::vector<AgentSuggestion> handBackNotes() const;
  bool suggestionApplies(const AgentSuggestion& suggestion) const;

  // --- Library notes and review ---
  /// After a finished run: one notes job for the verified copies' new and kept files, unless a
  /// job of this model is queued or working. With nothing to describe the job is born failed.
  Q_INVOKABLE void startLibraryNotes();
  NotesState notesState() const;
  std::vector<NotesCopy> notesCopies(const RunSummary& summary) const;
  /// The detected camera's name to the name the user gave it; empty when they are the same.
  std::map<std::string, std::string> notesCameraNames(const CardCamera& camera) const;
  /// Reviews the first verified copy's new files and the card's zero-byte files off the GUI
  /// thread; the flags land in `reviewFlags`.
  void reviewNewFiles(const RunSummary& summary);
  /// The same with the run's summary; nothing without one.
  void reviewNewFiles();
  /// Stops the review under way and clears its flags.
  void cancelReview();
  /// The worth-a-look list as the saved file holds it.
  std::string reviewListText() const;
  /// Builds the list now and asks the window's save dialog for a path (reviewListSaveAsked).
  Q_INVOKABLE void exportReviewList();
  /// The save dialog's answer: writes the list there atomically; on failure a toast says so.
  Q_INVOKABLE bool saveReviewList(const QString& path);
  Q_INVOKABLE void cancelReviewListSave();

  // --- File manager views and offers ---
  static constexpr std::size_t revealLimit = 200;
  /// The folders of copy 1 the run filed into, top folder first.
  std::vector<FiledFolder> filedFolders() const;
  /// Shows the run's files on copy 1 in the file manager, else opens the copy's folder.
  Q_INVOKABLE void openCopyFolder();
  /// Selects the run's last 200 files in that folder of copy 1, else opens the folder.
  void revealFolder(const std::string& folder);
  Q_INVOKABLE void stopSecondCopyNudge();
  /// Withdraws the offer and asks the window's save dialog for a path (meetCardSaveAsked).
  Q_INVOKABLE void saveMeetCard();
  /// The dialog's answer: writes the card there atomically and shows "Saved <name>."; on failure
  /// one log line and no toast.
  Q_INVOKABLE bool saveMeetCardTo(const QString& path);
  Q_INVOKABLE void cancelMeetCardSave();

  // --- Words (bodies in words.cpp): read-only, announced by wordsChanged ---
  Q_PROPERTY(QString planSummary READ planSummaryText NOTIFY wordsChanged)
  Q_PROPERTY(QString planCaption READ planCaptionText NOTIFY wordsChanged)
  Q_PROPERTY(QVariantMap landingFolders READ landingFoldersValue NOTIFY wordsChanged)
  Q_PROPERTY(QStringList layoutChoices READ layoutChoicesValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList planChecks READ planChecksValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList foundPlaces READ foundPlacesValue NOTIFY wordsChanged)
  Q_PROPERTY(QString mainPlace READ mainPlaceText NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList openQuestions READ openQuestionsValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariant currentQuestion READ currentQuestionValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList secondCopyChoices READ secondCopyChoicesValue NOTIFY wordsChanged)
  Q_PROPERTY(QStringList planWarnings READ planWarningsValue NOTIFY wordsChanged)
  Q_PROPERTY(QStringList planNotes READ planNotesValue NOTIFY wordsChanged)
  Q_PROPERTY(QString parityFillLine READ parityFillLineText NOTIFY wordsChanged)
  Q_PROPERTY(QString planRecap READ planRecapText NOTIFY wordsChanged)
  Q_PROPERTY(QString planSentence READ planSentenceText NOTIFY wordsChanged)
  Q_PROPERTY(QStringList planParts READ planPartsValue NOTIFY wordsChanged)
  Q_PROPERTY(QString carryButtonTitle READ carryButtonTitleText NOTIFY wordsChanged)
  Q_PROPERTY(QStringList namesLine READ namesLineValue NOTIFY wordsChanged)
  Q_PROPERTY(QString archiveNoteLine READ archiveNoteLineText NOTIFY wordsChanged)
  Q_PROPERTY(QString layoutMixWarning READ layoutMixWarningText NOTIFY wordsChanged)
  Q_PROPERTY(QVariantMap planExample READ planExampleValue NOTIFY wordsChanged)
  Q_PROPERTY(QString undatedLine READ undatedLineText NOTIFY wordsChanged)
  Q_PROPERTY(QStringList mediaNouns READ mediaNounsValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList waitingCopies READ waitingCopiesValue NOTIFY wordsChanged)
  Q_PROPERTY(QString checkInStatus READ checkInStatusText NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList cameraLines READ cameraLinesValue NOTIFY wordsChanged)
  Q_PROPERTY(QString planStatus READ planStatusText NOTIFY wordsChanged)
  Q_PROPERTY(QString newCountLabel READ newCountLabelText NOTIFY wordsChanged)
  Q_PROPERTY(QStringList planFootnote READ planFootnoteValue NOTIFY wordsChanged)
  Q_PROPERTY(QStringList whereLine READ whereLineValue NOTIFY wordsChanged)
  Q_PROPERTY(QStringList layoutLabel READ layoutLabelValue NOTIFY wordsChanged)
  Q_PROPERTY(QString carryStatus READ carryStatusText NOTIFY wordsChanged)
  Q_PROPERTY(QVariantMap copyTiles READ copyTilesValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantMap filedExamples READ filedExamplesValue NOTIFY wordsChanged)

 public:
  /// What the words read: the state with the history, the shelf, the volumes and the inspector.
  RunView wordsView() const;
  QString planSummaryText() const;
  QString planCaptionText() const;
  /// {"folders": [{"folder", "count"}], "more"}.
  QVariantMap landingFoldersValue() const;
  QStringList layoutChoicesValue() const;
  /// [{"tone": "ok"|"info"|"warn", "text"}].
  QVariantList planChecksValue() const;
  /// [{"found", "name", "count"}], most files first.
  QVariantList foundPlacesValue() const;
  QString mainPlaceText() const;
  /// [{"kind", "question", "why", "items", "options": [{"label", "action"}]}].
  QVariantList openQuestionsValue() const;
  /// The question card shown now, or null.
  QVariant currentQuestionValue() const;
  /// Copy targets (as the plan column reads them).
  QVariantList secondCopyChoicesValue() const;
  QStringList planWarningsValue() const;
  QStringList planNotesValue() const;
  QString parityFillLineText() const;
  QString planRecapText() const;
  QString planSentenceText() const;
  QStringList planPartsValue() const;
  QString carryButtonTitleText() const;
  QStringList namesLineValue() const;
  QString archiveNoteLineText() const;
  QString layoutMixWarningText() const;
  /// {"original", "becomes"}, empty without one.
  QVariantMap planExampleValue() const;
  QString undatedLineText() const;
  QStringList mediaNounsValue() const;
  QVariantList waitingCopiesValue() const;
  /// The card's or, for a phone, the phone's check-in status.
  QString checkInStatusText() const;
  /// [{"symbol", "text"}], the phone's lines for a phone.
  QVariantList cameraLinesValue() const;
  QString planStatusText() const;
  QString newCountLabelText() const;
  /// [size, notes], empty without a report.
  QStringList planFootnoteValue() const;
  /// [title, detail].
  QStringList whereLineValue() const;
  /// [label, example].
  QStringList layoutLabelValue() const;
  QString carryStatusText() const;
  /// {"1": tile, "2": tile} of the copies the run uses, each as copyTile gives it. Views read
  /// this, not copyTile: a function's result is not followed by a binding.
  QVariantMap copyTilesValue() const;
  /// {layout raw value: filedExample} for each of layoutChoices.
  QVariantMap filedExamplesValue() const;
  /// The phase of step 0 to 3: "idle", "live" or "done".
  Q_INVOKABLE QString columnPhase(int step) const;
  /// {"label", "meta", "tone", "progress", "note", "count", "dashed"}, or empty for a copy the run
  /// does not use.
  Q_INVOKABLE QVariantMap copyTile(int copy) const;
  Q_INVOKABLE QString countText(int count) const;
  /// layout: a layout's raw value ("month", ...); empty for an unknown one.
  Q_INVOKABLE QString filedExample(const QString& layout) const;
  Q_INVOKABLE QString placeName(const QString& found) const;
  // --- End of words ---

  // --- What the plan column reads and writes (bodies in plan_values.cpp) ---
  // A copy target is {"label", "url", "volumeUUID", "volumeName", "relative"}, absent texts null.
  // The setters take raw values ("month", "english", "askFirst"); an unknown one changes nothing.
  Q_PROPERTY(QVariantList planChat READ planChatValue NOTIFY planChatChanged)
  Q_PROPERTY(bool readingReply READ readingReply NOTIFY readingReplyChanged)
  Q_PROPERTY(QVariant suggestedOption READ suggestedOptionValue NOTIFY suggestedOptionChanged)
  Q_PROPERTY(QVariant openPlanRow READ openPlanRowValue NOTIFY openPlanRowChanged)
  Q_PROPERTY(QVariantList targets READ targetsValue NOTIFY targetsChanged)
  Q_PROPERTY(QString layout READ layoutName WRITE setLayoutName NOTIFY layoutChanged)
  Q_PROPERTY(
      QString monthStyle READ monthStyleName WRITE setMonthStyleName NOTIFY monthStyleChanged)
  Q_PROPERTY(QString prefix READ prefixText WRITE setPrefixText NOTIFY prefixChanged)
  Q_PROPERTY(QString shootTag READ shootTagText WRITE setShootTagText NOTIFY shootTagChanged)
  Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY rememberChanged)
  Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
  Q_PROPERTY(QVariantMap otherNames READ otherNamesValue NOTIFY otherNamesChanged)
  Q_PROPERTY(bool isNewCamera READ isNewCamera NOTIFY isNewCameraChanged)
  Q_PROPERTY(QVariant phonePlaces READ phonePlacesValue NOTIFY phonePlacesChanged)
  Q_PROPERTY(QVariant planAdvice READ planAdviceValue NOTIFY planAdviceChanged)
  Q_PROPERTY(QVariantList copyChoices READ copyChoicesValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList volumes READ volumesValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariant goQuestion READ goQuestionValue NOTIFY wordsChanged)
  Q_PROPERTY(bool waitingForPlaces READ waitingForPlacesValue NOTIFY wordsChanged)
  Q_PROPERTY(bool autopilotEligible READ autopilotEligibleValue NOTIFY wordsChanged)

 public:
  /// [{"id", "role": "vessik"|"user"|"done", "text", "viaModel"}], oldest first.
  QVariantList planChatValue() const;
  bool readingReply() const { return state_.readingReply; }
  QVariant suggestedOptionValue() const;
  /// "to", "filed", "names" or "camera"; null when no row is open.
  QVariant openPlanRowValue() const;
  QVariantList targetsValue() const;
  QString layoutName() const;
  void setLayoutName(const QString& layout);
  QString monthStyleName() const;
  void setMonthStyleName(const QString& style);
  QString prefixText() const { return QString::fromStdString(state_.prefix); }
  void setPrefixText(const QString& prefix) { setPrefix(prefix.toStdString()); }
  QString shootTagText() const { return QString::fromStdString(state_.shootTag); }
  void setShootTagText(const QString& tag) { setShootTag(tag.toStdString()); }
  bool remember() const { return state_.remember; }
  QString modeName() const;
  void setModeName(const QString& mode);
  /// {camera id: name}.
  QVariantMap otherNamesValue() const;
  bool isNewCamera() const { return state_.isNewCamera; }
  /// {"done", "total"}, or null.
  QVariant phonePlacesValue() const;
  /// {"tag", "source": "rules"|"model"} of the plan advice, or null.
  QVariant planAdviceValue() const;
  QVariantList copyChoicesValue() const;
  /// [{"url", "name", "uuid", "freeBytes"}] of the mounted volumes, absent values null.
  QVariantList volumesValue() const;
  /// The go question for the report, or null without one.
  QVariant goQuestionValue() const;
  bool waitingForPlacesValue() const;
  bool autopilotEligibleValue() const { return autopilotEligible(); }
  /// Puts target (a copy target as above) at copy's place; nothing for a target without a url.
  Q_INVOKABLE void setTarget(const QVariant& target, int copy);
  Q_INVOKABLE void setOtherCameraName(const QString& key, const QString& name) {
    setOtherCameraName(key.toStdString(), name.toStdString());
  }
  // --- End of the plan column ---

  // --- What the run window reads (bodies in window_values.cpp) ---
  // Records in their engine JSON form (a card and a camera in the form of run_values.hpp); an
  // absent optional is null. State fields notify on change; derived values with the words.
  Q_PROPERTY(QVariant card READ cardValue NOTIFY cardChanged)
  Q_PROPERTY(QVariant phoneName READ phoneNameValue NOTIFY phoneNameChanged)
  Q_PROPERTY(bool phoneNeedsTrust READ phoneNeedsTrust NOTIFY phoneNeedsTrustChanged)
  Q_PROPERTY(bool phoneLocked READ phoneLocked NOTIFY phoneLockedChanged)
  Q_PROPERTY(bool readingPhone READ readingPhone NOTIFY readingPhoneChanged)
  Q_PROPERTY(QVariant camera READ cameraValue NOTIFY cameraChanged)
  Q_PROPERTY(QVariant inventory READ inventoryValue NOTIFY inventoryChanged)
  Q_PROPERTY(QVariant report READ reportValue NOTIFY reportChanged)
  /// The plan report's media count; null without a report. For what changes with every file:
  /// the whole report is many names long on a large card.
  Q_PROPERTY(QVariant reportMedia READ reportMediaValue NOTIFY reportChanged)
  /// The folder the plan column names: the first in order among copy 1's newly placed files,
  /// else the report's first landing folder ("/" for a copy's root), else empty. Kept as files
  /// are placed, and told only when it changes.
  Q_PROPERTY(QString planFolder READ planFolderValue NOTIFY planFolderChanged)
  Q_PROPERTY(QVariantMap checked READ checkedValue NOTIFY checkedChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
  Q_PROPERTY(QVariant summary READ summaryValue NOTIFY summaryChanged)
  Q_PROPERTY(QVariant catchingUp READ catchingUpValue NOTIFY catchingUpChanged)
  Q_PROPERTY(bool ejected READ ejected NOTIFY ejectedChanged)
  Q_PROPERTY(QVariant toast READ toastValue NOTIFY toastChanged)
  Q_PROPERTY(QVariant asked READ askedValue NOTIFY askedChanged)
  Q_PROPERTY(QVariant answer READ answerValue NOTIFY answerChanged)
  Q_PROPERTY(bool answering READ answering NOTIFY answeringChanged)
  Q_PROPERTY(QVariant escalationAdvice READ escalationAdviceValue NOTIFY escalationAdviceChanged)
  Q_PROPERTY(int jumpTrigger READ jumpTrigger NOTIFY jumpTriggerChanged)
  Q_PROPERTY(int bellTrigger READ bellTrigger NOTIFY bellTriggerChanged)
  Q_PROPERTY(bool dinging READ dinging NOTIFY dingingChanged)
  Q_PROPERTY(QVariant notesJob READ notesJobValue NOTIFY notesJobChanged)
  Q_PROPERTY(QVariantMap newFiles READ newFilesValue NOTIFY newFilesChanged)
  Q_PROPERTY(QVariant rulesTip READ rulesTipValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariant escalationLine READ escalationLineValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList destinations READ destinationsValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantMap cameraProfile READ cameraProfileValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantList otherCards READ otherCardsValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariant nextCard READ nextCardValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariantMap shelf READ shelfValue NOTIFY shelfChanged)
  // The pill's state (bodies in notch.cpp): {"kind", "fraction", "verdict", "copies", "title",
  // "detail", "trailing", "stepKey"} or null.
  Q_PROPERTY(QVariant notchState READ notchStateValue NOTIFY notchChanged)
  Q_PROPERTY(QVariant visibleNotchState READ visibleNotchStateValue NOTIFY notchChanged)
  Q_PROPERTY(QVariant notchClosedStep READ notchClosedStepValue WRITE setNotchClosedStepValue NOTIFY
                 notchClosedStepChanged)

 public:
  QVariant cardValue() const;
  QVariant phoneNameValue() const;
  bool phoneNeedsTrust() const { return state_.phoneNeedsTrust; }
  bool phoneLocked() const { return state_.phoneLocked; }
  bool readingPhone() const { return state_.readingPhone; }
  QVariant cameraValue() const;
  QVariant inventoryValue() const;
  QVariant reportValue() const;
  QVariant reportMediaValue() const;
  QString planFolderValue() const { return planFolder_; }
  /// {"1": 12, "2": 9}: files checked per copy.
  QVariantMap checkedValue() const;
  bool paused() const { return state_.paused; }
  QVariant summaryValue() const;
  QVariant catchingUpValue() const;
  bool ejected() const { return state_.ejected; }
  QVariant toastValue() const;
  QVariant askedValue() const;
  /// {"text", "source": "rules"|"model"}.
  QVariant answerValue() const;
  bool answering() const { return state_.answering; }
  /// {"source"}.
  QVariant escalationAdviceValue() const;
  int jumpTrigger() const { return state_.jumpTrigger; }
  int bellTrigger() const { return state_.bellTrigger; }
  bool dinging() const { return state_.dinging; }
  /// {"id"}.
  QVariant notesJobValue() const;
  /// {"1": [paths relative to the copy]}.
  QVariantMap newFilesValue() const;
  /// The escalation's kind, or null.
  QVariant rulesTipValue() const;
  QVariant escalationLineValue() const;
  /// [{"copy", "label", "url"}], url a plain path.
  QVariantList destinationsValue() const;
  /// {"name"}.
  QVariantMap cameraProfileValue() const;
  /// [{"volume": card, "title", "make", "volumeName", "autopilot"}].
  QVariantList otherCardsValue() const;
  QVariant nextCardValue() const;
  /// {"done": {path: {"verdict": case name, "copies"}}, "newCounts": {path: count}}.
  QVariantMap shelfValue() const;
  /// Checks in the plugged card of this desk card (matched by its volume's url).
  Q_INVOKABLE void switchCard(const QVariant& card);

  /// What the pill and the tray's run line show; none when nothing is under way.
  std::optional<NotchState> notchState() const;
  /// notchState, unless the user closed the pill at its step key.
  std::optional<NotchState> visibleNotchState() const;
  QVariant notchStateValue() const;
  QVariant visibleNotchStateValue() const;
  QVariant notchClosedStepValue() const;
  /// A step key, or null (anything but a string) for none.
  void setNotchClosedStepValue(const QVariant& step);
  // --- What the Hand back column reads and calls (bodies in hand_back_values.cpp) ---
  Q_PROPERTY(QVariantList reviewFlags READ reviewFlagsValue NOTIFY reviewChanged)
  Q_PROPERTY(bool reviewing READ reviewing NOTIFY reviewChanged)
  Q_PROPERTY(QVariant handBackAdvice READ handBackAdviceValue NOTIFY handBackChanged)
  Q_PROPERTY(QVariant cameraNameSuggestion READ cameraNameSuggestionValue NOTIFY handBackChanged)
  Q_PROPERTY(bool cameraNameAnswered READ cameraNameAnswered NOTIFY handBackChanged)
  Q_PROPERTY(QStringList ticketImages READ ticketImagesValue NOTIFY handBackChanged)
  Q_PROPERTY(QVariant shareRunVideo READ shareRunVideoValue NOTIFY handBackChanged)
  Q_PROPERTY(bool shareVessikOffered READ shareVessikOffered NOTIFY handBackChanged)
  Q_PROPERTY(QVariant blockedError READ blockedErrorValue NOTIFY handBackChanged)
  Q_PROPERTY(bool libraryNotesOn READ libraryNotesOn NOTIFY handBackChanged)
  Q_PROPERTY(QVariantList filedFolders READ filedFoldersValue NOTIFY filedFoldersChanged)
  Q_PROPERTY(QVariant notesState READ notesStateValue NOTIFY notesStateChanged)
  Q_PROPERTY(QVariantList handBackNotes READ handBackNotesValue NOTIFY wordsChanged)
  Q_PROPERTY(QVariant escalation READ escalationValue NOTIFY wordsChanged)

 public:
  /// [{"path", "reason", "detail"}], paths as text (bytes that are not UTF-8 read U+FFFD).
  QVariantList reviewFlagsValue() const;
  bool reviewing() const { return state_.reviewing; }
  /// {"receiptSummary", "source": "rules"|"model"}.
  QVariant handBackAdviceValue() const;
  QVariant cameraNameSuggestionValue() const;
  bool cameraNameAnswered() const { return state_.cameraNameAnswered; }
  QStringList ticketImagesValue() const;
  QVariant shareRunVideoValue() const;
  bool shareVessikOffered() const { return state_.shareVessikOffered; }
  /// {"code", "message"}.
  QVariant blockedErrorValue() const;
  /// The user's setting for library notes after each run.
  bool libraryNotesOn() const;
  /// [{"folder", "files", "newCount"}], top folder ("") first.
  QVariantList filedFoldersValue() const;
  /// {"kind"} with the job's figures, as the app tool prints it.
  QVariant notesStateValue() const;
  /// [{"tool", "label"}].
  QVariantList handBackNotesValue() const;
  /// {"kind", "heading", "items"}, or null.
  QVariant escalationValue() const;
  Q_INVOKABLE void renameCamera(const QString& name) { renameCamera(name.toStdString()); }
  void renameCamera(const char* name) { renameCamera(std::string(name)); }
  void revealFolder(const char* folder) { revealFolder(std::string(folder)); }
  /// A folder of copy 1 as filedFolders gives it.
  Q_INVOKABLE void revealFolder(const QString& folder);
  /// Shows these files selected in the file manager; a path as the run gave it to the window
  /// keeps its own bytes.
  Q_INVOKABLE void revealFile(const QString& path);
  Q_INVOKABLE void revealFiles(const QStringList& paths);
  void revealFiles(const std::vector<std::filesystem::path>& paths);
  /// Asks nextCard now and checks that card in, as autopilot when it is one; else nothing.
  Q_INVOKABLE void checkInNextCard();

 Q_SIGNALS:
  void fieldChanged(vessik::app::RunModel::Field field);
  /// The window shows its save dialog: plain text, starting in folder, with the suggested name.
  void reviewListSaveAsked(const QString& suggestedName, const QString& folder);
  /// The window shows its save dialog: PNG only, starting in folder ("": its own), with the name.
  void meetCardSaveAsked(const QString& suggestedName, const QString& folder);
  void stageChanged();
  void planningChanged();
  void tipsHiddenChanged();
  void progressLineChanged();
  void cameraNameChanged();
  void copyCountChanged();
  /// Words read from the state may have changed; once per turn of the event loop.
  void wordsChanged();
  void cardChanged();
  void phoneNameChanged();
  void phoneNeedsTrustChanged();
  void phoneLockedChanged();
  void readingPhoneChanged();
  void cameraChanged();
  void inventoryChanged();
  void reportChanged();
  void planFolderChanged();
  void checkedChanged();
  void pausedChanged();
  void summaryChanged();
  void catchingUpChanged();
  void ejectedChanged();
  void toastChanged();
  void askedChanged();
  void answerChanged();
  void answeringChanged();
  void escalationAdviceChanged();
  void jumpTriggerChanged();
  void bellTriggerChanged();
  void dingingChanged();
  void notesJobChanged();
  void newFilesChanged();
  /// The card shelf's results or counts changed.
  void shelfChanged();
  /// The notch state or the visible one changed; at most once per turn of the event loop.
  void notchChanged();
  void notchClosedStepChanged();
  void reviewChanged();
  void handBackChanged();
  void filedFoldersChanged();
  void notesStateChanged();
  void planChatChanged();
  void readingReplyChanged();
  void suggestedOptionChanged();
  void openPlanRowChanged();
  void targetsChanged();
  void layoutChanged();
  void monthStyleChanged();
  void prefixChanged();
  void shootTagChanged();
  void rememberChanged();
  void modeChanged();
  void otherNamesChanged();
  void isNewCameraChanged();
  void phonePlacesChanged();
  void planAdviceChanged();

 private:
  void notify(Field field);
  /// Tells the words once the current changes are made (one signal for many changes).
  void wordsMayChange();
  void notifyHandBack(Field field);
  void stageHandler(Stage previous);
  void planAfterEdit();
  void launchPlan(int generation, RunRequest request);
  bool planEvent(int generation, const EngineEvent& event);
  void planEnded(int generation, std::exception_ptr error);
  const std::vector<MountedVolume>& mountedVolumes() const;
  /// Where removable drives are mounted: the volume watcher's roots, the system's without one.
  std::vector<std::filesystem::path> removableRoots() const;
  int placesGeneration_ = 0;  // the phone's place reading in progress, if it is still this one
  CardCamera identify(const MountedVolume& card) const;
  void readArchive(Destination destination);
  void listPhone(std::shared_ptr<PhoneSource> source, std::shared_ptr<PhoneDevice> device);
  void readPhonePlaces(std::shared_ptr<PhoneSource> source, int generation);
  /// Stops the places being read; what they still report is dropped.
  void cancelPlaces();
  std::shared_ptr<std::atomic<int>> placesCurrent_;

  // The run or fill under way.
  /// Starts the job (start) once no mirror of the app is busy writing to any of drives: the
  /// mirror, given way to, stops at a file's end with all it placed on the drives' records, so
  /// the job reads them as they are. Meanwhile the progress line says whom it waits for. A stop
  /// starts the job at once: it ends as stopped before it carries anything.
  void startAfterMirror(std::vector<Destination> drives, std::function<void()> start);
  /// Starts the job waiting for a mirror when the mirror stopped, ended or the job was stopped.
  void startIfMirrorStopped();
  std::vector<Destination> mirrorWaitDrives_;
  std::function<void()> startAfterMirror_;
  void streamRun(const RunRequest& request, std::shared_ptr<RunControl> control);
  void streamFill(const Destination& from, const Destination& to, const CameraProfile& profile,
                  std::shared_ptr<RunControl> control);
  void watchRun(EngineEventStream stream);
  void handleFile(const FileEvent& file);
  /// The plan's totals made the run's when the run lists the card otherwise (files still being
  /// written when the plan listed it): media from the run's inventory, bytes from its progress.
  void followCarriedCard(std::optional<int> media, std::optional<std::int64_t> bytes);
  /// The shown progress follows the files checked on every live copy (carry_pace.hpp).
  void followPace();
  /// A batch of the run's events is handled: the fields it changed are told, the line updated.
  void releaseFileNotices();
  void handleRetry(const RetryEvent& retry);
  void handleSummary(const RunSummary& summary);
  void finishRunNow(const RunSummary& summary, bool wasCatchUp);
  /// The claim ticket of the run that just ended; none until sharing is built.
  std::optional<TicketShareData> ticketShareData() const;
  void prepareShareVideo(const TicketShareData& data);
  /// The claim ticket's pictures for ticketImages, made off the GUI thread.
  void writeTickets(const TicketShareData& data);
  void finishCatchUp(const RunSummary& summary);
  /// The run's summary with what the catch-up under way did (the fill's own summary counts the
  /// copy's files, not the card's); the lagging copy's checked count goes back to what it holds of
  /// the card. The run's summary unchanged when there is none to keep.
  RunSummary caughtUpSummary(const RunSummary& fill);
  /// The run's history record and the card's result follow a catch-up that changed the verdict.
  void recordCaughtUp(const RunSummary& summary);
  /// Stops the advice request of task, forgets the facts it was asked with and clears its words.
  void dropAdvice(AgentTask task);
  void bellAfterStamp(int strikes);
  void dingBell(int strikes);
  void afterEject();
  /// Runs action seconds from now on the clock, unless the model is gone by then.
  void later(double seconds, std::function<void()> action);
  /// Carries seconds from now, unless another check-in (or none) has taken this one's place.
  void carryLater(double seconds);
  SleepAssertion& sleep();
  DriveUse& driveUse();

  Services services_;
  Clock& clock_;
  std::unique_ptr<SleepAssertion> ownSleep_;
  std::shared_ptr<RunControl> control_;
  // The catch-up under way: the copy it reads and what the lagging copy counted before it.
  int catchUpFrom_ = 0;
  int checkedBeforeCatchUp_ = 0;
  std::optional<EngineEventPump::Id> runStream_;
  // The fields every file of a run changes are told once a batch of the run's events, not once an
  // event: observers (the window's bindings, the words) then work once a frame, not once a file.
  static inline const std::set<Field> heldFields = {Field::checked,     Field::progress,
                                                    Field::lastChecked, Field::newFiles,
                                                    Field::keptFiles,   Field::retries};
  bool holdingFileNotices_ = false;
  std::set<Field> heldNotices_;
  RunState state_;
  std::unique_ptr<EngineEventPump> pump_;
  // The planning task: a pending start and the stream being read.
  std::optional<Clock::Ticket> planTicket_;
  std::optional<EngineEventPump::Id> planStream_;
  bool planSawError_ = false;
  bool wordsQueued_ = false;
  // Counts the changes of what the run's words read: every field told, the volumes, the
  // history, the shelf and the set-up. Words worked out from the model's services are kept
  // under the count they were made at.
  std::uint64_t revision_ = 0;
  void touch() { ++revision_; }
  // The report as the window reads it, made once per report: its bindings read it often.
  mutable std::optional<QVariant> reportShown_;
  // The first folder in order among copy 1's newly placed files, and the plan folder last told.
  std::optional<QString> firstNewFolder_;
  QString planFolder_;
  void updatePlanFolder();
  struct NotchFactsMade {
    std::uint64_t revision = 0;
    NotchFacts facts;
  };
  mutable std::optional<NotchFactsMade> notchFacts_;
  /// The words the notch reads, made again only after a change (the pill, the tray and the
  /// panel read them many times a change).
  const NotchFacts& notchFacts() const;
  /// Emits notchChanged when the notch state or the visible one differs from the last told.
  void checkNotch();
  std::optional<NotchState> toldNotch_;
  std::optional<NotchState> toldVisibleNotch_;
  ReplyReader replyReader_;
  void replyRead(PlanApproval::Kind kind, std::vector<std::string> labels,
                 const agent::ReplyReading& reading);

  // The assistant's and the review's work off the GUI thread.
  struct ReviewTask {
    RunControl control;
  };
  agent::VessikAgent chosenAgent() const;
  std::optional<std::string> modelName(const agent::VessikAgent& agent) const;
  void fetchAdvice(const AgentFacts& facts, AgentTask task, const agent::VessikAgent& agent,
                   const std::optional<std::string>& model);
  void cancelAnswer();
  void runReviewEnded(std::vector<ReviewFlag> flags, int checked);
  NotesWorker& notesWorker() const;
  Background background_;
  std::shared_ptr<GuiRelay> relay_;
  std::map<AgentTask, std::shared_ptr<std::stop_source>> adviceTasks_;
  std::shared_ptr<std::stop_source> answerTask_;
  std::shared_ptr<std::stop_source> cameraNameTask_;
  std::shared_ptr<ReviewTask> reviewTask_;
  std::optional<std::string> pendingReviewList_;
  MeetCardSave meetCard_;
  // The run's share video: its start is waiting on the clock, or its job is running.
  std::optional<int> shareVideoWaitsFor_;  // the token whose start waits
  std::unique_ptr<ShareVideoJob> shareVideoJob_;
};

/// The copy target of a saved copy, on its mounted volume or where that would be mounted: under
/// the first of roots (the removable roots; "/media" when there is none), then its volume's name.
CopyTarget savedCopyTarget(const SavedCopy& saved, const std::vector<MountedVolume>& volumes,
                           const std::vector<std::filesystem::path>& roots);

/// The engine's error as a run problem: an engine error's code and message, else "runFailed"
/// ("threadsRefused" when the system would not start a thread) and the error's description.
RunProblem problemOf(std::exception_ptr error);

}  // namespace vessik::app
