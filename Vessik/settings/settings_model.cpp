/*
 * Backs the settings window: it reads the stores, volume list and brain setup, turns them into
 * display text and maps, and writes the user's choices back. Changes signalled by those sources
 * all arrive at bump, which raises the revision and emits changed. Edits copy the stored value,
 * alter the copy and hand it to the store. System effects such as the login item, the bell and the
 * volume check go through SettingsServices, whose empty members are given defaults in the
 * constructor.
 */
#include "Vessik/settings/settings_model.hpp"

#include <QCoreApplication>
#include <QSettings>
#include <exception>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/folder_layout.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/onboarding/access_probes.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/settings/login_item.hpp"
#include "Vessik/settingswords/brain_pane_lines.hpp"
#include "Vessik/settingswords/camera_lines.hpp"
#include "Vessik/settingswords/copies_lines.hpp"
#include "Vessik/settingswords/privacy_lines.hpp"
#include "Vessik/settingswords/sidebar_lines.hpp"
#include "engine/core/log.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace fs = std::filesystem;

namespace vessik::app::settings {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// No path gives nullopt, which LoginItem reports as notFound and refuses to register.
std::optional<fs::path> ownProgram() {
  const QString path = QCoreApplication::applicationFilePath();
  if (path.isEmpty()) return std::nullopt;
  return fs::path(path.toStdString());
}

// Finds the status by comparing against each one's raw text, the same text loginStatus hands out;
// nullopt for anything else.
std::optional<LoginStatus> loginNamed(const QString& name) {
  for (LoginStatus s : {LoginStatus::notRegistered, LoginStatus::enabled,
                        LoginStatus::requiresApproval, LoginStatus::notFound})
    if (qs(rawValue(s)) == name) return s;
  return std::nullopt;
}

// A name that is not recognised reads as unknown.
AccessState accessOf(const QString& name) {
  return accessNamed(name.toStdString()).value_or(AccessState::unknown);
}

// Fills only what the caller left empty, so supplied services stay as they are. The default for
// roots holds a reference to volumes, which must therefore outlive the services.
void fillDefaults(SettingsServices& s, VolumeWatcher& volumes) {
  if (!s.loginStatus || !s.setLogin) {
    // Made at each use: the program's own path is known only once the application exists.
    auto item = [] { return LoginItem(LoginItem::defaultFolder(), ownProgram()); };
    // Each lambda keeps its own copy of item, which captures nothing, so neither depends on this
    // function's locals.
    if (!s.loginStatus) s.loginStatus = [item] { return item().status(); };
    if (!s.setLogin)
      s.setLogin = [item](bool on) { on ? item().registerItem() : item().unregisterItem(); };
  }
  if (!s.bellOff) s.bellOff = [] { return vessikDefaults()->value("bellOff", false).toBool(); };
  if (!s.setBellOff) s.setBellOff = [](bool off) { vessikDefaults()->setValue("bellOff", off); };
  // Silent unless the caller supplies a bell, so flipSounds can call ring without testing it.
  if (!s.ring) s.ring = [](bool, int) {};
  if (!s.inspector) s.inspector = std::make_shared<DiskInspector>();
  if (!s.roots) s.roots = [&volumes] { return volumes.mountRoots().roots(); };
  if (!s.computerTarget) s.computerTarget = [] { return CopyTarget::thisComputer(); };
  if (s.home.empty()) {
    const char* home = std::getenv("HOME");
    // Without HOME this stays an empty path.
    s.home = home ? fs::path(home) : fs::path();
  }
  if (!s.volumeAccess)
    s.volumeAccess = [](const std::vector<MountedVolume>& list) {
      return volumeAccessStatus(list);
    };
  if (!s.openSettings) s.openSettings = [](const QString& address) { openSettings(address); };
}

}  // namespace

SettingsModel::SettingsModel(SetupStore& store, RunStore& history, VolumeWatcher& volumes,
                             BrainSetup& brain, SettingsServices services, QObject* parent)
    : QObject(parent),
      store_(store),
      history_(history),
      volumes_(volumes),
      brain_(brain),
      services_(std::move(services)),
      relay_(std::make_shared<GuiRelay>(this)) {
  // Runs before any signal is connected, so a slot that reads the model finds every service filled
  // in.
  fillDefaults(services_, volumes_);
  connect(&store_, &SetupStore::setupChanged, this, &SettingsModel::bump);
  connect(&history_, &RunStore::historyChanged, this, &SettingsModel::bump);
  connect(&volumes_, &VolumeWatcher::volumesChanged, this, &SettingsModel::bump);
  connect(&brain_, &BrainSetup::stateChanged, this, &SettingsModel::bump);
  connect(&brain_, &BrainSetup::ollamaModelChanged, this, &SettingsModel::bump);
}

// lookAtVolumes may still have work in the background whose posted function uses this model, so
// the relay is detached before the members go.
SettingsModel::~SettingsModel() { relay_->detach(); }

// The revision is raised first, so whoever handles changed already sees the new number.
void SettingsModel::bump() {
  ++revision_;
  Q_EMIT changed();
}

QObject* SettingsModel::storeObject() const { return &store_; }
QObject* SettingsModel::brainObject() const { return &brain_; }

QString SettingsModel::name() const { return qs(store_.setup().displayName()); }

// The settings:: qualifier is needed here and in the methods below: inside the class, the plain
// name would find the member and not the free function.
QString SettingsModel::runsLine() const {
  return qs(settings::runsLine(store_.setup().tone,
                               static_cast<std::int64_t>(history_.history().runs.size())));
}

// Empty text when there is no amount to show.
QString SettingsModel::carried() const {
  return qs(carriedAmount(history_.totalBytesCopied()).value_or(""));
}

QString SettingsModel::loginStatus() const { return qs(rawValue(services_.loginStatus())); }

// Returns the status as read after the attempt, not the one asked for, so a failed switch shows
// what is really in place. The exception's reason goes to the log, and the caller gets only the
// failed flag.
QVariantMap SettingsModel::flipLogin(bool on) {
  bool failed = false;
  try {
    services_.setLogin(on);
  } catch (const std::exception& e) {
    logf("open at login: {}", e.what());
    failed = true;
  }
  return {{"status", loginStatus()}, {"failed", failed}};
}

// Takes back the status text that flipLogin or loginStatus gave out; unknown text is worded as
// notFound.
QString SettingsModel::loginText(const QString& status, bool failed) const {
  return qs(settings::loginText(loginNamed(status).value_or(LoginStatus::notFound), failed));
}

bool SettingsModel::bellOff() const { return services_.bellOff(); }

void SettingsModel::flipSounds(bool on) {
  // The switch says "sounds on" while the setting says "bell off", hence the negation.
  services_.setBellOff(!on);
  // The sample plays after the store: the bell reads "bellOff" as it rings.
  if (on) services_.ring(false, 2);
  // Called by hand because the bell setting is not among the sources connected in the constructor.
  bump();
}

QVariantList SettingsModel::brainCards() const {
  QVariantList list;
  for (const BrainCard& card :
       settings::brainCards(brain_.stateValue(), brain_.ollamaModel(), store_.setup().brain))
    list.append(QVariantMap{{"id", qs(card.id)},
                            {"title", qs(card.title)},
                            {"detail", qs(card.detail)},
                            {"selected", card.selected},
                            {"enabled", card.enabled}});
  return list;
}

// An empty map means there is no setup row to show.
QVariantMap SettingsModel::brainSetupRow() const {
  const auto row = settings::brainSetupRow(brain_.stateValue());
  if (!row) return {};
  return {{"detail", qs(row->detail)}, {"control", qs(rawValue(row->control))}};
}

// Builds the cards afresh, so whether the choice is allowed depends on the brain's state now and
// not on when the cards were drawn. An unknown id, a disabled card or one with nothing to store
// changes nothing.
void SettingsModel::chooseBrain(const QString& id) {
  for (const BrainCard& card :
       settings::brainCards(brain_.stateValue(), brain_.ollamaModel(), store_.setup().brain)) {
    if (qs(card.id) != id || !card.enabled || !card.stores) continue;
    // The whole setup is copied and only the brain replaced, which keeps the other settings as
    // they were.
    VessikSetup setup = store_.setup();
    setup.brain = *card.stores;
    store_.setSetup(setup);  // an equal value writes nothing
    return;
  }
}

// Checks volume access away from the caller and answers later through volumesLooked.
void SettingsModel::lookAtVolumes() {
  auto relay = relay_;
  runCounted(
      relay_, services_.background,
      [relay, look = services_.volumeAccess, list = volumes_.volumes(), this] {
        const AccessState state = look(list);
        relay->post([this, state] { Q_EMIT volumesLooked(qs(rawValue(state))); });
      },
      "volume access");
}

// cards is the raw access text that volumesLooked carried, handed back by the view; the two
// methods below take it the same way.
QString SettingsModel::privacyLine(const QString& cards, bool checking) const {
  return qs(settings::privacyLine(accessOf(cards), checking));
}

QString SettingsModel::privacyControl(const QString& cards) const {
  return qs(rawValue(settings::privacyControl(accessOf(cards))));
}

QString SettingsModel::privacyFootnote(const QString& cards) const {
  return qs(settings::privacyFootnote(accessOf(cards)));
}

void SettingsModel::openFilesSettings() const { services_.openSettings(qs(filesAndFoldersPane)); }

// Gathers the whole copies pane in one map, so the rows, warning and menus come from the same
// moment. Saved copies are matched anew to what is mounted, since a drive may be gone or mounted
// elsewhere.
QVariantMap SettingsModel::copies(bool wantsSecond) const {
  const RunHistory& history = history_.history();
  const std::vector<MountedVolume>& mounted = volumes_.volumes();
  const std::vector<fs::path> roots = services_.roots();
  const auto typical = typicalCardBytes(history.runs);
  // May exceed the number of saved copies, for instance when a second is wanted but not yet
  // picked.
  const int count = copyRowCount(history.copies.size(), wantsSecond);
  QVariantList rows;
  std::vector<CopyPlace> places;
  for (int i = 0; i < count; ++i) {
    std::optional<SavedCopy> copy;
    CopyPlace place;
    // A row past the saved copies keeps an empty copy and a default place and reads "Pick a
    // drive". It is not added to places, so the same-drive warning compares saved copies only.
    if (static_cast<std::size_t>(i) < history.copies.size()) {
      copy = history.copies[i];
      place = inspectCopy(*copy, savedCopyTarget(*copy, mounted, roots).url, *services_.inspector);
      places.push_back(place);
    }
    // Stays an invalid QVariant when no fullness can be given, which lets the view tell "no bar"
    // from an empty one.
    QVariant full;
    if (const auto f = fullness(place, typical))
      full = QVariantMap{{"fraction", f->fraction}, {"text", qs(f->text)}, {"warn", f->warn}};
    rows.append(QVariantMap{{"number", i + 1},
                            {"name", copy ? qs(copy->label) : QStringLiteral("Pick a drive")},
                            {"detail", qs(copyDetailLine(copy, place))},
                            {"fullness", full}});
  }
  QStringList drives;
  // The order matters: pickDrive takes an index into this same list.
  for (const MountedVolume& drive : volumes_.drives()) drives.append(qs(driveMenuTitle(drive)));
  const auto warning = sameDriveWarning(places);
  return {{"count", count},
          {"rows", rows},
          {"warning", warning ? QVariant(qs(*warning)) : QVariant()},
          {"drives", drives},
          {"computer", qs(computerMenuTitle(services_.computerTarget().url, services_.home))}};
}

void SettingsModel::setCopyCount(int count) {
  RunHistory history = history_.history();
  history.copies = copiesAfterCount(history.copies, count);
  history_.setHistory(history);  // an equal history writes nothing
}

// The shared last step of the three pickers below. Each turns its choice into a CopyTarget, and
// this one saves it at the given row, counted from 0.
void SettingsModel::pick(int row, const CopyTarget& target) {
  // Tested before the cast, since -1 as a size_t would become a huge row number.
  if (row < 0) return;
  RunHistory history = history_.history();
  history.copies =
      copiesAfterPick(history.copies, static_cast<std::size_t>(row), savedCopyFrom(target));
  history_.setHistory(history);
}

void SettingsModel::pickDrive(int row, int drive) {
  const std::vector<MountedVolume> drives = volumes_.drives();
  // The index comes from the view, so it is checked against the drives present now; one out of
  // range does nothing.
  if (drive < 0 || static_cast<std::size_t>(drive) >= drives.size()) return;
  pick(row, driveTarget(drives[drive]));
}

void SettingsModel::pickComputer(int row) { pick(row, services_.computerTarget()); }

void SettingsModel::pickFolder(int row, const QUrl& folder) {
  // Only a local file URL has a path to copy to; others are ignored.
  if (!folder.isLocalFile()) return;
  pick(row,
       CopyTarget::forFolder(fs::path(folder.toLocalFile().toStdString()), volumes_.volumes()));
}

QVariantList SettingsModel::cameras() const {
  QVariantList list;
  for (const CameraRecord& record : history_.history().cameras) {
    const FolderLayout layout = folderLayoutFromPattern(record.folderPattern);
    // -1 marks a stored folder pattern whose layout the editor does not offer; setCameraLayout
    // ignores that index if it comes back.
    int index = -1;
    for (std::size_t i = 0; i < editorLayouts.size(); ++i)
      if (editorLayouts[i] == layout) index = static_cast<int>(i);
    // Depends on the current mode as well as the clean streak; setCameraMode applies the same test
    // before it switches.
    const bool available = autopilotAvailable(record.mode, history_.cleanStreak(record.key));
    list.append(QVariantMap{{"key", qs(record.key)},
                            {"name", qs(record.name)},
                            {"make", qs(presetMake(record.presetID))},
                            {"prefix", qs(prefixCell(record.prefix))},
                            {"prefixEmpty", record.prefix.empty()},
                            {"folders", qs(layoutLabel(layout))},
                            {"mode", qs(modeLabel(record.mode))},
                            {"autopilot", record.mode == RunMode::autopilot},
                            {"available", available},
                            {"tooltip", qs(autopilotTooltip(available))},
                            {"nameText", qs(record.name)},
                            {"prefixText", qs(prefixFieldText(record.prefix))},
                            {"layout", index}});
  }
  return list;
}

// In the order of editorLayouts, so a label's position is the index that setCameraLayout expects
// and that cameras reports as "layout".
QStringList SettingsModel::layoutLabels() const {
  QStringList labels;
  for (FolderLayout layout : editorLayouts) labels.append(qs(layoutLabel(layout)));
  return labels;
}

void SettingsModel::renameCamera(const QString& key, const QString& name) {
  history_.renameCamera(key.toStdString(), name.toStdString());
}

// The typed text goes through prefixFromName first, so the stored prefix may differ from what was
// entered.
void SettingsModel::setCameraPrefix(const QString& key, const QString& text) {
  history_.setPrefix(key.toStdString(), prefixFromName(text.toStdString()));
}

void SettingsModel::setCameraLayout(const QString& key, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= editorLayouts.size()) return;
  history_.setLayout(key.toStdString(), editorLayouts[index]);
}

void SettingsModel::setCameraMode(const QString& key, const QString& mode) {
  // Text other than "autopilot" means askFirst, the mode that needs no condition.
  const RunMode value = mode == "autopilot" ? RunMode::autopilot : RunMode::askFirst;
  if (value == RunMode::autopilot) {
    const auto record = history_.camera(key.toStdString());
    // Tested again here, so the rule holds even if the view's "available" is out of date. An
    // unknown camera key also ends here, with nothing changed.
    if (!record || !autopilotAvailable(record->mode, history_.cleanStreak(record->key))) return;
  }
  history_.setMode(key.toStdString(), value);
}

}  // namespace vessik::app::settings
