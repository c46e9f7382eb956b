/*
 * Wires the app together: StartupParts supplies the factories, the VessikApp constructor runs them
 * in dependency order, and later objects borrow references to earlier ones. The run model and the
 * front desk share one volume watcher, run history, card shelf and bell. The process-wide tidier
 * and folder sorter get callbacks into the app, which the destructor takes back. After start-up,
 * changes in the setup store and the run stage feed updateScreen, which signals when the main
 * window should show another screen.
 */
#include "Vessik/app/vessik_app.hpp"

#include <cstdio>

#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/onboarding/onboarding_model.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwindow/notch_panel.hpp"
#include "Vessik/sharing/qml/share_picker_coordinator.hpp"
#include "Vessik/sharing/share_services.hpp"
#include "Vessik/sharing/sort_sharing.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "look/fonts.hpp"
#include "look/meet_card.hpp"
#include "qml/desk_bell.hpp"

namespace vessik::app {

const QStringList& expectedFontNames() {
  static const QStringList names = {"InstrumentSerif-Regular", "InstrumentSerif-Italic",
                                    "JetBrainsMono-Regular", "JetBrainsMono-SemiBold",
                                    "JetBrainsMono-ExtraBold"};
  return names;
}

StartupParts StartupParts::system(QStringList arguments, QString resources) {
  StartupParts parts;
  parts.arguments = std::move(arguments);
  parts.log = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
  // The log is copied now, so replacing parts.log later redirects checkFonts' lines but not those
  // of registerFonts. The call is qualified because the bare name would find the member.
  parts.registerFonts = [resources, log = parts.log] {
    vessik::app::registerFonts(resources, log);
  };
  parts.fontResolves = [](const QString& name) { return vessik::app::fontResolves(name); };
  parts.storeFolder = [] { return vessik::app::storeFolder(); };
  parts.ring = [](bool stamp, int strikes) { DeskBell::shared().ring(stamp, strikes); };
  parts.makeVolumeWatcher = [] { return std::make_unique<VolumeWatcher>(); };
  parts.makePhoneWatcher = [] { return std::make_unique<PhoneWatcher>(); };
  parts.makeRunModel = [](VolumeWatcher& volumes, PhoneWatcher& phones, RunStore& store,
                          SetupStore& setup, CardShelf& shelf, std::shared_ptr<Bell> bell) {
    RunModel::Services services = RunModel::Services::ofThisComputer(volumes, store, setup, shelf);
    services.phones = &phones;
    services.bell = std::move(bell);
    services.sharing = ticketSharing();
    // Besides building the model, this factory sets up process-wide sharing; a replacement that
    // doesn't call it leaves both steps undone. services.desktop is read before services is moved
    // away.
    SortSharing::install(sortSharing());
    SharePickerCoordinator::useServices(ShareServices::ofThisComputer(services.desktop));
    services.meetCard = meetCardPng;
    return std::make_unique<RunModel>(std::move(services));
  };
  return parts;
}

VessikApp::VessikApp(StartupParts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      bell_(std::make_shared<BellOf>([this](bool stamp, int strikes) {
        // Looked up at each ring, so an empty function just means silence. parts_ is declared
        // before bell_ and so is ready first.
        if (parts_.ring) parts_.ring(stamp, strikes);
      })) {
  auto reached = [this](const char* step) {
    if (parts_.reached) parts_.reached(step);
  };
  parts_.registerFonts();
  reached("registerFonts");
  checkFonts();
  reached("checkFonts");
  std::filesystem::path folder = parts_.storeFolder();
  reached("storeFolder");
  auto store = SetupStore::load(folder / "setup.json");
  reached("setupStore");
  auto brain = std::make_unique<BrainSetup>();
  reached("brainSetup");
  auto onboarding = std::make_unique<OnboardingModel>(*store, *brain, onboardingServices());
  reached("onboarding");
  volumes_ = parts_.makeVolumeWatcher();
  reached("volumeWatcher");
  // storeFolder runs a second time here, so a replacement for it must cope with two calls in one
  // start-up.
  folder = parts_.storeFolder();
  history_ = RunStore::load(folder / "runs.json");
  reached("runStore");
  // copyVolumeUUIDs reads history_, so it is installed after the load, and before refresh so that
  // it is in place for the first listing.
  volumes_->copyVolumeUUIDs = [this] { return copyVolumeUUIDs(); };
  volumes_->refresh();
  reached("copyVolumes");
  shelf_ = std::make_unique<CardShelf>();
  reached("cardShelf");
  phones_ = parts_.makePhoneWatcher();
  phones_->start(parts_.arguments);
  reached("phoneWatcher");
  auto run = parts_.makeRunModel(*volumes_, *phones_, *history_, *store, *shelf_, bell_);
  reached("runModel");
  auto notch = std::make_unique<NotchPanel>(*run);
  notch->start();
  reached("notchPanel");
  FrontDeskModel::Services deskServices =
      FrontDeskModel::Services::ofThisComputer(*volumes_, *history_, *store, *shelf_);
  deskServices.bell = bell_;
  // One engine for the app: the desk (and the mirror it opens) asks the inspector the run saved
  // the copies' volumes with.
  if (run->services().jobs) deskServices.jobs = run->services().jobs;
  auto desk = std::make_unique<FrontDeskModel>(std::move(deskServices));
  reached("frontDesk");
  Tidier& tidier = Tidier::shared();
  tidier.placeNames = [this] { return historyPlaceNames(); };
  tidier.savedPrefixes = [this] { return savedPrefixes(); };
  reached("tidier");
  FolderSorter& sorter = FolderSorter::shared();
  // Until the front desk takes them over: the folder dialog, then a sort with the run's assistant.
  sorter.pick = [this] {
    // run_ is still null when this callback is stored and is filled further down, so pick must not
    // be called before then.
    const std::shared_ptr<Assistant>& assistant = run_->services().assistant;
    FolderSorter::shared().chooseAndSort(assistant ? assistant->agent() : agent::VessikAgent());
  };
  sorter.volumeOf = [this](const std::filesystem::path& folder) { return volumeHolding(folder); };
  reached("folderSorter");
  // A drive that comes or goes changes which sorted folders can be reached.
  connect(volumes_.get(), &VolumeWatcher::volumesChanged, &SortedLibrary::shared(),
          &SortedLibrary::volumesChanged);
  reached("sortedLibrary");
  // Moving a unique_ptr leaves its object in place, so the references handed out above stay valid.
  store_ = std::move(store);
  brain_ = std::move(brain);
  onboarding_ = std::move(onboarding);
  run_ = std::move(run);
  notch_ = std::move(notch);
  desk_ = std::move(desk);
  reached("fields");

  // Connected once the fields are filled, because screen() reads store_ and run_. The first value
  // is set without a signal, as the object is still being constructed.
  connect(store_.get(), &SetupStore::setupChanged, this, &VessikApp::updateScreen);
  connect(run_.get(), &RunModel::stageChanged, this, &VessikApp::updateScreen);
  screen_ = screen();
}

// After this body the fields go in reverse order of declaration: the desk, notch and run model
// before the phones, shelf, history and volumes they borrow. Reordering the fields in the header
// would break that.
VessikApp::~VessikApp() {
  // The sorter outlives the app: its sort stops and its work ends before the app's parts go.
  FolderSorter& sorter = FolderSorter::shared();
  sorter.shutDown();
  sorter.pick = nullptr;
  sorter.volumeOf = nullptr;
  // The tidier outlives the app: its providers must not reach the history once it is gone.
  Tidier& tidier = Tidier::shared();
  // Functions returning empty maps rather than nullptr, because calling an empty std::function
  // throws.
  tidier.placeNames = [] { return Tidier::Names(); };
  tidier.savedPrefixes = [] { return Tidier::Names(); };
}

void VessikApp::checkFonts() {
  QStringList missing;
  for (const QString& name : expectedFontNames()) {
    if (!parts_.fontResolves(name)) missing.append(name);
  }
  for (const QString& name : missing) {
    parts_.log("VessikFonts: " + name +
               " did not resolve; text using it falls back to the system font");
  }
}

QString VessikApp::screen() const {
  // Checked first, so replaying set-up during a run shows onboarding, and the run comes back once
  // set-up is done.
  if (!store_->onboarded()) return QStringLiteral("onboarding");
  if (run_->state().stage != Stage::idle) return QStringLiteral("run");
  return QStringLiteral("desk");
}

void VessikApp::updateScreen() {
  const QString next = screen();
  // screen_ holds the last announced value. A run going from one non-idle stage to another gives
  // "run" again and signals nothing.
  if (next == screen_) return;
  screen_ = next;
  Q_EMIT screenChanged();
}

OnboardingServices VessikApp::onboardingServices() {
  OnboardingServices services;
  services.ring = parts_.ring;
  // The watcher is made after the first model; the flow asks only once the user presses Allow.
  services.volumes = [this] {
    return volumes_ ? volumes_->volumes() : std::vector<MountedVolume>();
  };
  return services;
}

void VessikApp::replaySetup() {
  BrainSetup& brain = onboarding_->brain();
  auto next = std::make_unique<OnboardingModel>(*store_, brain, onboardingServices());
  // QML may still hold the old model for the rest of this turn of the event loop.
  onboarding_.release()->deleteLater();
  onboarding_ = std::move(next);
  // Announced before the flag is cleared, so QML can take up the new model before the screen turns
  // to onboarding.
  Q_EMIT onboardingChanged();
  store_->setOnboarded(false);
}

std::optional<MountedVolume> VessikApp::volumeHolding(const std::filesystem::path& folder) const {
  // The deepest mount point that holds the folder.
  std::optional<MountedVolume> best;
  // Compared as text: "." and ".." are folded, symbolic links are not followed.
  const std::string path = folder.lexically_normal().string();
  for (const MountedVolume& volume : volumes_->volumes()) {
    std::string root = volume.url.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The character after the root must be a slash: "/media/card" holds "/media/card/a" but not
    // "/media/card2/a". The root "/" needs its own case, as its slash is already its last
    // character.
    const bool holds = path == root || root == "/" ||
                       (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                        path[root.size()] == '/');
    // With "/" and "/media/card" listed, "/media/card/a" gets the second, 11 characters against 1.
    if (holds && (!best || root.size() > best->url.string().size())) best = volume;
  }
  return best;
}

std::set<std::string> VessikApp::copyVolumeUUIDs() const {
  std::set<std::string> uuids;
  for (const SavedCopy& copy : history_->history().copies) {
    // A copy saved without a UUID has nothing to add here and is left out.
    if (copy.volumeUUID) uuids.insert(*copy.volumeUUID);
  }
  return uuids;
}

std::map<std::string, std::string> VessikApp::historyPlaceNames() const {
  return history_->history().placeNames;
}

std::map<std::string, std::string> VessikApp::savedPrefixes() const {
  std::map<std::string, std::string> prefixes;
  for (const CameraRecord& camera : history_->history().cameras) {
    prefixes.emplace(camera.presetID, camera.prefix);  // the first record of a preset wins
  }
  return prefixes;
}

// QML gets borrowed pointers and the app keeps ownership. Of these objects only the onboarding
// model is replaced while the app lives, so it alone needs a change signal. The notes worker is
// process-wide and belongs to no field here.
QObject* VessikApp::onboardingObject() const { return onboarding_.get(); }
QObject* VessikApp::storeObject() const { return store_.get(); }
QObject* VessikApp::runObject() const { return run_.get(); }
QObject* VessikApp::deskObject() const { return desk_.get(); }
QObject* VessikApp::notesObject() const { return &NotesWorker::shared(); }

}  // namespace vessik::app
