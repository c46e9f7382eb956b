/*
 * Builds the run model, connects it to its services and announces each change of its state to the
 * interface. Changes are announced through notify, which emits the general signal, then the
 * field's own, and queues one wordsChanged for a whole burst. Setters for choices that shape the
 * folders or copies also ask for a new plan when the value really changed. Background work returns
 * through a relay that the destructor detaches first. The model has to be created on the GUI
 * thread.
 */
#include "Vessik/run/run_model.hpp"

#include <QPointer>
#include <QSettings>
#include <QTextBoundaryFinder>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/run/agent_desk.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace vessik::app {

namespace {
const char* const tipsHiddenKey = "tipsHidden";
}

RunModel::RunModel(VolumeWatcher& volumes, RunStore& store, SetupStore& setup, CardShelf& shelf,
                   QObject* parent)
    : RunModel(Services::ofThisComputer(volumes, store, setup, shelf), parent) {}

// The services are completed in a lambda run on the spot, because the main constructor hooks up
// the phone watcher and must find it already set.
RunModel::RunModel(VolumeWatcher& volumes, PhoneWatcher& phones, RunStore& store, SetupStore& setup,
                   CardShelf& shelf, QObject* parent)
    : RunModel(
          [&] {
            Services services = Services::ofThisComputer(volumes, store, setup, shelf);
            services.phones = &phones;
            return services;
          }(),
          parent) {}

// Stores, shelf and watcher are held as plain pointers, so the caller must keep them alive as long
// as the model uses them. The clock and the background runner are not set here; the main
// constructor falls back to its defaults for them.
RunModel::Services RunModel::Services::ofThisComputer(VolumeWatcher& volumes, RunStore& store,
                                                      SetupStore& setup, CardShelf& shelf) {
  Services services;
  services.store = &store;
  services.setup = &setup;
  services.shelf = &shelf;
  services.volumes = &volumes;
  services.trace = &DemoTrace::shared();
  services.jobs = EngineJobs::ofThisComputer();
  services.inspector = std::make_shared<DiskInspector>();
  services.desktop = Desktop::ofThisComputer();
  services.assistant = std::make_shared<AgentDesk>(setup);
  services.notes = NotesDescriber::ofThisComputer();
  services.review = ReviewChecks::ofThisComputer();
  services.sharing = Sharing::ofThisComputer();
  return services;
}

// The clock, the background runner and meetCard_ are made from services_, so services_ has to be
// declared before them in the class.
RunModel::RunModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : Clock::system()),
      pump_(std::make_unique<EngineEventPump>()),
      background_(services_.background ? services_.background : threadPool()),
      relay_(std::make_shared<GuiRelay>(this)),
      meetCard_(services_.meetCard, services_.picturesFolder) {
  assertGuiThread();
  // Wraps the chosen runner so that all work handed to background_ goes through runCounted with
  // the relay. The runner is moved into the lambda before the assignment replaces it.
  background_ = [relay = relay_, where = std::move(background_)](std::function<void()> work) {
    runCounted(relay, where, std::move(work));
  };
  state_.tipsHidden = QSettings().value(tipsHiddenKey, false).toBool();
  if (services_.shelf) {
    // Qt calls slots in the order they were connected, so touch runs before shelfChanged for the
    // same signal. Keep the pairs in this order.
    connect(services_.shelf, &CardShelf::doneChanged, this, &RunModel::touch);
    connect(services_.shelf, &CardShelf::newCountsChanged, this, &RunModel::touch);
    connect(services_.shelf, &CardShelf::doneChanged, this, &RunModel::shelfChanged);
    connect(services_.shelf, &CardShelf::newCountsChanged, this, &RunModel::shelfChanged);
  }
  connect(&driveUse(), &DriveUse::mirroringChanged, this, &RunModel::mirroringChanged);
  connect(&driveUse(), &DriveUse::mirroringChanged, this, [this] { startIfMirrorStopped(); });
  if (services_.setup) {
    connect(services_.setup, &SetupStore::setupChanged, this, &RunModel::touch);
    connect(services_.setup, &SetupStore::setupChanged, this, &RunModel::handBackChanged);
  }
  // Before the watcher's own callback, so the model's answer to a change reads the new drives.
  if (services_.volumes)
    connect(services_.volumes, &VolumeWatcher::volumesChanged, this, &RunModel::touch);
  if (services_.store) connect(services_.store, &RunStore::historyChanged, this, &RunModel::touch);
  if (services_.phones) {
    // The callback stays with the watcher and can outlive the model. The QPointer turns null when
    // the model is destroyed, and the call then does nothing.
    QPointer<RunModel> self(this);
    services_.phones->onChange = [self] {
      if (self) self->phoneChanged();
    };
  }
}

// The relay goes first, so an end caused by the stops below cannot reach a model that is being
// taken apart. The stops on the tasks are requests, not waits. A waiting plan ticket must be
// cancelled because its callback holds a bare pointer to the model.
RunModel::~RunModel() {
  // What the assistant or the review still say is dropped.
  relay_->detach();
  shareVideoJob_.reset();
  for (auto& [task, stop] : adviceTasks_) stop->request_stop();
  if (answerTask_) answerTask_->request_stop();
  if (cameraNameTask_) cameraNameTask_->request_stop();
  if (reviewTask_) reviewTask_->control.stop();
  // Jobs still running go on to their end, unread.
  if (planTicket_) clock_.cancel(*planTicket_);
}

QString RunModel::progressLineText() const {
  return state_.progressLine ? QString::fromStdString(*state_.progressLine) : QString();
}

// Call this after the state holds the new value, since slots read it back. The general signal
// comes before the field's own one, and the words come last.
void RunModel::notify(Field field) {
  touch();
  // While file notices are held, a field in heldFields is only noted, once however often it
  // changes. Its signals, the hand back and the words are skipped for now, but touch has already
  // run.
  if (holdingFileNotices_ && heldFields.contains(field)) {
    heldNotices_.insert(field);
    return;
  }
  Q_EMIT fieldChanged(field);
  notifyHandBack(field);
  switch (field) {
    case Field::stage:
      Q_EMIT stageChanged();
      break;
    case Field::planning:
      Q_EMIT planningChanged();
      break;
    case Field::tipsHidden:
      Q_EMIT tipsHiddenChanged();
      break;
    case Field::progressLine:
      Q_EMIT progressLineChanged();
      break;
    case Field::cameraName:
      Q_EMIT cameraNameChanged();
      break;
    case Field::copyCount:
      Q_EMIT copyCountChanged();
      break;
    case Field::card:
      Q_EMIT cardChanged();
      break;
    case Field::phoneName:
      Q_EMIT phoneNameChanged();
      break;
    case Field::phoneNeedsTrust:
      Q_EMIT phoneNeedsTrustChanged();
      break;
    case Field::phoneLocked:
      Q_EMIT phoneLockedChanged();
      break;
    case Field::readingPhone:
      Q_EMIT readingPhoneChanged();
      break;
    case Field::camera:
      Q_EMIT cameraChanged();
      break;
    case Field::inventory:
      Q_EMIT inventoryChanged();
      break;
    case Field::report:
      // Cleared before the signal, so a slot that reads it finds nothing left from the former
      // report.
      reportShown_.reset();
      Q_EMIT reportChanged();
      updatePlanFolder();
      break;
    case Field::checked:
      Q_EMIT checkedChanged();
      break;
    case Field::paused:
      Q_EMIT pausedChanged();
      break;
    case Field::summary:
      Q_EMIT summaryChanged();
      break;
    case Field::catchingUp:
      Q_EMIT catchingUpChanged();
      break;
    case Field::ejected:
      Q_EMIT ejectedChanged();
      break;
    case Field::toast:
      Q_EMIT toastChanged();
      break;
    case Field::asked:
      Q_EMIT askedChanged();
      break;
    case Field::answer:
      Q_EMIT answerChanged();
      break;
    case Field::answering:
      Q_EMIT answeringChanged();
      break;
    case Field::escalationAdvice:
      Q_EMIT escalationAdviceChanged();
      break;
    case Field::jumpTrigger:
      Q_EMIT jumpTriggerChanged();
      break;
    case Field::bellTrigger:
      Q_EMIT bellTriggerChanged();
      break;
    case Field::dinging:
      Q_EMIT dingingChanged();
      break;
    case Field::notesJob:
      Q_EMIT notesJobChanged();
      break;
    case Field::newFiles:
      // appendNewFile only ever lowers the remembered folder. It must be forgotten when the first
      // copy's list is emptied, or the next run would be compared with the last run's folder.
      if (auto files = state_.newFiles.find(1);
          files == state_.newFiles.end() || files->second.empty()) {
        firstNewFolder_.reset();
      }
      Q_EMIT newFilesChanged();
      updatePlanFolder();
      break;
    case Field::notchClosedStep:
      Q_EMIT notchClosedStepChanged();
      break;
    case Field::planChat:
      Q_EMIT planChatChanged();
      break;
    case Field::readingReply:
      Q_EMIT readingReplyChanged();
      break;
    case Field::suggestedOption:
      Q_EMIT suggestedOptionChanged();
      break;
    case Field::openPlanRow:
      Q_EMIT openPlanRowChanged();
      break;
    case Field::targets:
      Q_EMIT targetsChanged();
      break;
    case Field::layout:
      Q_EMIT layoutChanged();
      break;
    case Field::monthStyle:
      Q_EMIT monthStyleChanged();
      break;
    case Field::prefix:
      Q_EMIT prefixChanged();
      break;
    case Field::shootTag:
      Q_EMIT shootTagChanged();
      break;
    case Field::remember:
      Q_EMIT rememberChanged();
      break;
    case Field::mode:
      Q_EMIT modeChanged();
      break;
    case Field::otherNames:
      Q_EMIT otherNamesChanged();
      break;
    case Field::isNewCamera:
      Q_EMIT isNewCameraChanged();
      break;
    case Field::phonePlaces:
      Q_EMIT phonePlacesChanged();
      break;
    case Field::planAdvice:
      Q_EMIT planAdviceChanged();
      break;
    // Fields without a signal of their own are still announced by fieldChanged above and by the
    // words below.
    default:
      break;
  }
  wordsMayChange();
}

// Gathers many changes into one signal: ten notices in the same turn of the event loop queue a
// single call, which runs after all ten are in the state.
void RunModel::wordsMayChange() {
  if (wordsQueued_) return;
  wordsQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Lowered before the signal, so a change made by one of its slots can queue another round
        // instead of being lost.
        wordsQueued_ = false;
        Q_EMIT wordsChanged();
        checkNotch();
      },
      Qt::QueuedConnection);
}

// The former stage is read before it is overwritten, because stageHandler needs it to tell a real
// change from a repeat.
void RunModel::setStage(Stage stage) {
  const Stage previous = state_.stage;
  set(Field::stage, &RunState::stage, stage);
  stageHandler(previous);
}

// Clears what belonged to the stage just left: the answer, the stuck mark and the progress line.
// Setting the same stage again keeps them all.
void RunModel::stageHandler(Stage previous) {
  if (previous == state_.stage) return;
  clearAnswer();
  set(Field::checkInStuck, &RunState::checkInStuck, false);
  // The kind is reset together with the line, before updateProgressLine works out the one for the
  // new stage.
  state_.progressKind.reset();
  set(Field::progressLine, &RunState::progressLine, std::optional<std::string>{});
  updateProgressLine();
}

void RunModel::clearAnswer() {
  // Cancelled before the fields are emptied, so that a question still running does not fill them
  // again.
  cancelAnswer();
  set(Field::asked, &RunState::asked, std::optional<std::string>{});
  set(Field::answer, &RunState::answer, std::optional<AgentAnswer>{});
  set(Field::answering, &RunState::answering, false);
}

// Also written to the settings, where the constructor reads it at the next start.
void RunModel::setTipsHidden(bool hidden) {
  set(Field::tipsHidden, &RunState::tipsHidden, hidden);
  QSettings().setValue(tipsHiddenKey, hidden);
}

void RunModel::setCameraName(std::string name) {
  // set tells whether the value changed, so entering the same name again does not disturb a plan
  // that is running. The setters below follow the same rule.
  if (set(Field::cameraName, &RunState::cameraName, std::move(name))) planAfterEdit();
}

void RunModel::setPrefix(std::string_view name) {
  // Compared after the conversion, so two names that give the same prefix cause no new plan.
  if (set(Field::prefix, &RunState::prefix, prefixFromName(name))) planAfterEdit();
}

void RunModel::setLayout(FolderLayout layout) {
  if (set(Field::layout, &RunState::layout, layout)) planAfterEdit();
}

void RunModel::setMonthStyle(MonthStyle style) {
  if (set(Field::monthStyle, &RunState::monthStyle, style)) planAfterEdit();
}

void RunModel::setCopyCount(int count) {
  if (set(Field::copyCount, &RunState::copyCount, count)) planAfterEdit();
}

void RunModel::setOtherNames(std::map<std::string, std::string> names) {
  if (set(Field::otherNames, &RunState::otherNames, std::move(names))) planAfterEdit();
}

// Cuts the tag to tagLimit characters and plans again only if the folder pattern contains "{tag}";
// otherwise the tag has no effect on the folders.
void RunModel::setShootTag(std::string tag) {
  // Characters are grapheme clusters: an emoji with its modifiers counts once.
  const QString text = QString::fromStdString(tag);
  // Each step lands on the end of one character. If the limit were 3, "abcd" would stop at
  // position 3 and be cut to "abc", while "abc" would already be at its end and stay whole.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int chars = 0;
  while (finder.toNextBoundary() != -1) {
    if (++chars == tagLimit) {
      if (finder.position() < text.size()) tag = text.left(finder.position()).toStdString();
      break;
    }
  }
  if (set(Field::shootTag, &RunState::shootTag, std::move(tag)) &&
      pattern(state_.layout, state_.monthStyle).find("{tag}") != std::string::npos)
    planAfterEdit();
}

void RunModel::setRemember(bool remember) {
  set(Field::remember, &RunState::remember, remember);
  // Autopilot does not outlast the remembered choices, so it falls back to asking first. setMode
  // makes no such check itself.
  if (!remember && state_.mode == RunMode::autopilot) setMode(RunMode::askFirst);
}

void RunModel::setMode(RunMode mode) { set(Field::mode, &RunState::mode, mode); }

// Writes the state directly and notifies even when the same phone is set again.
void RunModel::setPhone(std::shared_ptr<MediaSource> phone) {
  state_.phone = std::move(phone);
  notify(Field::phone);
}

void RunModel::setNotesJob(std::shared_ptr<NotesJob> job) {
  // The former job may live on elsewhere, and without this its changes would still reach the
  // model.
  if (state_.notesJob) state_.notesJob->disconnect(this);
  state_.notesJob = std::move(job);
  if (state_.notesJob)
    connect(state_.notesJob.get(), &NotesJob::stateChanged, this, &RunModel::notesStateChanged);
  notify(Field::notesJob);
}

// The count is added, not stored as a total: 3 and then 2 for the same copy make 5. A copy not
// seen before starts at zero.
void RunModel::addChecked(int copy, int count) {
  state_.checked[copy] += count;
  notify(Field::checked);
}

// Keeps the alphabetically first folder of copy 1 up to date as files arrive, which saves going
// through the whole list each time. Other copies do not affect it.
void RunModel::appendNewFile(int copy, std::string path) {
  if (copy == 1) {
    const QString text = QString::fromStdString(path);
    const qsizetype slash = text.lastIndexOf('/');
    const QString folder = slash < 0 ? QString() : text.left(slash);
    // After "2024/b/x.jpg", a file "2024/a/y.jpg" changes the folder to "2024/a". A file without a
    // slash gives an empty folder, which sorts before every other.
    if (!firstNewFolder_ || folder < *firstNewFolder_) firstNewFolder_ = folder;
  }
  state_.newFiles[copy].push_back(std::move(path));
  notify(Field::newFiles);
}

// Folders of files really copied go before the plan's first landing folder. The top folder is
// empty in both sources and shown as "/", so an empty result means that neither has anything yet.
void RunModel::updatePlanFolder() {
  QString folder;
  if (firstNewFolder_) {
    folder = firstNewFolder_->isEmpty() ? QStringLiteral("/") : *firstNewFolder_;
  } else if (state_.report && !state_.report->landing.empty()) {
    folder = QString::fromStdString(state_.report->landing.front().folder);
    if (folder.isEmpty()) folder = QStringLiteral("/");
  }
  // Each new file can lead here, so the signal is sent only when the folder differs.
  if (folder == planFolder_) return;
  planFolder_ = folder;
  Q_EMIT planFolderChanged();
}

void RunModel::appendKeptFile(int copy, std::string path) {
  state_.keptFiles[copy].push_back(std::move(path));
  notify(Field::keptFiles);
}

}  // namespace vessik::app
