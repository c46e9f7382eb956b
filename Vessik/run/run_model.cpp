#include "Vessik/run/run_model.hpp"

#include <QPointer>
#include <QSettings>
#include <QTextBoundaryFinder>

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

RunModel::RunModel(VolumeWatcher& volumes, PhoneWatcher& phones, RunStore& store, SetupStore& setup,
                   CardShelf& shelf, QObject* parent)
    : RunModel(
          [&] {
            Services services = Services::ofThisComputer(volumes, store, setup, shelf);
            services.phones = &phones;
            return services;
          }(),
          parent) {}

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

RunModel::RunModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : Clock::system()),
      pump_(std::make_unique<EngineEventPump>()),
      background_(services_.background ? services_.background : threadPool()),
      relay_(std::make_shared<GuiRelay>(this)),
      meetCard_(services_.meetCard, services_.picturesFolder) {
  assertGuiThread();
  background_ = [relay = relay_, where = std::move(background_)](std::function<void()> work) {
    runCounted(relay, where, std::move(work));
  };
  state_.tipsHidden = QSettings().value(tipsHiddenKey, false).toBool();
  if (services_.shelf) {
    connect(services_.shelf, &CardShelf::doneChanged, this, &RunModel::touch);
    connect(services_.shelf, &CardShelf::newCountsChanged, this, &RunModel::touch);
    connect(services_.shelf, &CardShelf::doneChanged, this, &RunModel::shelfChanged);
    connect(services_.shelf, &CardShelf::newCountsChanged, this, &RunModel::shelfChanged);
  }
  if (services_.setup) {
    connect(services_.setup, &SetupStore::setupChanged, this, &RunModel::touch);
    connect(services_.setup, &SetupStore::setupChanged, this, &RunModel::handBackChanged);
  }
  // Before the watcher's own callback, so the model's answer to a change reads the new drives.
  if (services_.volumes)
    connect(services_.volumes, &VolumeWatcher::volumesChanged, this, &RunModel::touch);
  if (services_.store) connect(services_.store, &RunStore::historyChanged, this, &RunModel::touch);
  if (services_.phones) {
    QPointer<RunModel> self(this);
    services_.phones->onChange = [self] {
      if (self) self->phoneChanged();
    };
  }
}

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

void RunModel::notify(Field field) {
  touch();
  emit fieldChanged(field);
  notifyHandBack(field);
  switch (field) {
    case Field::stage:
      emit stageChanged();
      break;
    case Field::planning:
      emit planningChanged();
      break;
    case Field::tipsHidden:
      emit tipsHiddenChanged();
      break;
    case Field::progressLine:
      emit progressLineChanged();
      break;
    case Field::cameraName:
      emit cameraNameChanged();
      break;
    case Field::copyCount:
      emit copyCountChanged();
      break;
    case Field::card:
      emit cardChanged();
      break;
    case Field::phoneName:
      emit phoneNameChanged();
      break;
    case Field::phoneNeedsTrust:
      emit phoneNeedsTrustChanged();
      break;
    case Field::phoneLocked:
      emit phoneLockedChanged();
      break;
    case Field::readingPhone:
      emit readingPhoneChanged();
      break;
    case Field::camera:
      emit cameraChanged();
      break;
    case Field::inventory:
      emit inventoryChanged();
      break;
    case Field::report:
      emit reportChanged();
      break;
    case Field::checked:
      emit checkedChanged();
      break;
    case Field::paused:
      emit pausedChanged();
      break;
    case Field::summary:
      emit summaryChanged();
      break;
    case Field::catchingUp:
      emit catchingUpChanged();
      break;
    case Field::ejected:
      emit ejectedChanged();
      break;
    case Field::toast:
      emit toastChanged();
      break;
    case Field::asked:
      emit askedChanged();
      break;
    case Field::answer:
      emit answerChanged();
      break;
    case Field::answering:
      emit answeringChanged();
      break;
    case Field::escalationAdvice:
      emit escalationAdviceChanged();
      break;
    case Field::jumpTrigger:
      emit jumpTriggerChanged();
      break;
    case Field::bellTrigger:
      emit bellTriggerChanged();
      break;
    case Field::dinging:
      emit dingingChanged();
      break;
    case Field::notesJob:
      emit notesJobChanged();
      break;
    case Field::newFiles:
      emit newFilesChanged();
      break;
    case Field::notchClosedStep:
      emit notchClosedStepChanged();
      break;
    case Field::planChat:
      emit planChatChanged();
      break;
    case Field::readingReply:
      emit readingReplyChanged();
      break;
    case Field::suggestedOption:
      emit suggestedOptionChanged();
      break;
    case Field::openPlanRow:
      emit openPlanRowChanged();
      break;
    case Field::targets:
      emit targetsChanged();
      break;
    case Field::layout:
      emit layoutChanged();
      break;
    case Field::monthStyle:
      emit monthStyleChanged();
      break;
    case Field::prefix:
      emit prefixChanged();
      break;
    case Field::shootTag:
      emit shootTagChanged();
      break;
    case Field::remember:
      emit rememberChanged();
      break;
    case Field::mode:
      emit modeChanged();
      break;
    case Field::otherNames:
      emit otherNamesChanged();
      break;
    case Field::isNewCamera:
      emit isNewCameraChanged();
      break;
    case Field::phonePlaces:
      emit phonePlacesChanged();
      break;
    case Field::planAdvice:
      emit planAdviceChanged();
      break;
    default:
      break;
  }
  if (!wordsQueued_) {
    wordsQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          wordsQueued_ = false;
          emit wordsChanged();
          checkNotch();
        },
        Qt::QueuedConnection);
  }
}

void RunModel::setStage(Stage stage) {
  const Stage previous = state_.stage;
  set(Field::stage, &RunState::stage, stage);
  stageHandler(previous);
}

void RunModel::stageHandler(Stage previous) {
  if (previous == state_.stage) return;
  clearAnswer();
  set(Field::checkInStuck, &RunState::checkInStuck, false);
  state_.progressKind.reset();
  set(Field::progressLine, &RunState::progressLine, std::optional<std::string>{});
  updateProgressLine();
}

void RunModel::clearAnswer() {
  cancelAnswer();
  set(Field::asked, &RunState::asked, std::optional<std::string>{});
  set(Field::answer, &RunState::answer, std::optional<AgentAnswer>{});
  set(Field::answering, &RunState::answering, false);
}

void RunModel::setTipsHidden(bool hidden) {
  set(Field::tipsHidden, &RunState::tipsHidden, hidden);
  QSettings().setValue(tipsHiddenKey, hidden);
}

void RunModel::setCameraName(std::string name) {
  if (set(Field::cameraName, &RunState::cameraName, std::move(name))) planAfterEdit();
}

void RunModel::setPrefix(std::string_view name) {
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

void RunModel::setShootTag(std::string tag) {
  // Characters are grapheme clusters: an emoji with its modifiers counts once.
  const QString text = QString::fromStdString(tag);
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
  if (!remember && state_.mode == RunMode::autopilot) setMode(RunMode::askFirst);
}

void RunModel::setMode(RunMode mode) { set(Field::mode, &RunState::mode, mode); }

void RunModel::setPhone(std::shared_ptr<MediaSource> phone) {
  state_.phone = std::move(phone);
  notify(Field::phone);
}

void RunModel::setNotesJob(std::shared_ptr<NotesJob> job) {
  if (state_.notesJob) state_.notesJob->disconnect(this);
  state_.notesJob = std::move(job);
  if (state_.notesJob)
    connect(state_.notesJob.get(), &NotesJob::stateChanged, this, &RunModel::notesStateChanged);
  notify(Field::notesJob);
}

void RunModel::addChecked(int copy, int count) {
  state_.checked[copy] += count;
  notify(Field::checked);
}

void RunModel::appendNewFile(int copy, std::string path) {
  state_.newFiles[copy].push_back(std::move(path));
  notify(Field::newFiles);
}

void RunModel::appendKeptFile(int copy, std::string path) {
  state_.keptFiles[copy].push_back(std::move(path));
  notify(Field::keptFiles);
}

}  // namespace vessik::app
