// The app as a whole, driven as a user drives it: the real application object and its real main
// window, the real engine and stores in a temporary home, a fixture mount table for the card and
// drives, and only what a user has (named buttons and keys). Time moves with the kit's clock;
// engine work is waited for in the event loop.

// clang-format off
#include "engine/vessik_engine.hpp"
// clang-format on

#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "Vessik/app/app_windows.hpp"
#include "Vessik/app/single_instance.hpp"
#include "Vessik/app/vessik_app.hpp"
#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "Vessik/run/engine_jobs.hpp"
#include "Vessik/run/run_model.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/process_end.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "support/program_path.hpp"
#include "tests/Vessik/event_wait.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "tests/Vessik/test_batch.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// The iPhone layer: never finds a phone.
class NoPhones : public PhoneBrowser {
 public:
  void start(PhoneEvents) override {}
};

// The disk answers of this computer, except that each fixture mount is a disk of its own unless
// the test puts it on the home folder's disk.
class FixtureDisks : public DiskInspector {
 public:
  explicit FixtureDisks(DeviceSources sources) : DiskInspector(std::move(sources)) {}
  std::map<fs::path, std::string> disks;  // mount point → disk name

  std::optional<std::string> deviceID(const fs::path& path) const override {
    const fs::path normal = path.lexically_normal();
    for (const auto& [point, disk] : disks) {
      const auto rel = normal.lexically_relative(point);
      if (rel.empty() || *rel.begin() == "..") continue;
      if (disk == "home")
        return DiskInspector::deviceID(qEnvironmentVariable("HOME").toStdString());
      return "fixture:" + disk;
    }
    return DiskInspector::deviceID(path);
  }
  // Room as the fixture's mounts report it, so a question about room sees what the tiles see.
  std::optional<std::int64_t> freeBytes(const fs::path& path) const override {
    if (auto room = sources().capacity(path)) return room->freeBytes;
    return DiskInspector::freeBytes(path);
  }
  std::optional<std::int64_t> totalBytes(const fs::path& path) const override {
    if (auto room = sources().capacity(path)) return room->totalBytes;
    return DiskInspector::totalBytes(path);
  }
};

QString accessibleName(QQuickItem* item) {
  for (QObject* child : item->children())
    if (QByteArray(child->metaObject()->className()) == "QQuickAccessibleAttached") {
      const QString name = child->property("name").toString();
      if (!name.isEmpty()) return name;
    }
  return {};
}

bool shown(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0) return false;
  return true;
}

// The first shown item called name, by its accessible name or its text.
QQuickItem* named(QQuickItem* item, const QString& name) {
  if (!item->isVisible() || item->opacity() <= 0) return nullptr;
  if (accessibleName(item) == name) return item;
  if (item->property("text").toString() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = named(child, name)) return found;
  return nullptr;
}

// Every shown item whose accessible name passes test, in drawing order.
void allWhose(QQuickItem* item, const std::function<bool(const QString&)>& test,
              std::vector<QQuickItem*>& found) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  if (test(accessibleName(item))) found.push_back(item);
  for (QQuickItem* child : item->childItems()) allWhose(child, test, found);
}

// Every shown item called name, in drawing order.
void allNamed(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
  allWhose(
      item, [&](const QString& n) { return n == name; }, found);
}

// As a user sees it: the open popups first, topmost first, then the window beneath them.
QQuickItem* named(QQuickWindow* window, const QString& name) {
  std::vector<QQuickItem*> popups;
  for (QQuickItem* child : window->contentItem()->childItems()) {
    if (!QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay")) continue;
    for (QQuickItem* popup : child->childItems())
      if (popup->isVisible() && popup->opacity() > 0) popups.push_back(popup);
  }
  for (auto it = popups.rbegin(); it != popups.rend(); ++it)
    if (QQuickItem* found = named(*it, name)) return found;
  return named(window->contentItem(), name);
}

void texts(QQuickItem* item, QStringList& lines) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  if (QByteArray(item->metaObject()->className()).startsWith("QQuickText")) {
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) lines.append(text);
  }
  for (QQuickItem* child : item->childItems()) texts(child, lines);
}

}  // namespace

// A press that fails ends the case there: what follows would only fail after it.
#define PRESS(...)                          \
  do {                                      \
    press(__VA_ARGS__);                     \
    if (QTest::currentTestFailed()) return; \
  } while (false)

class MainRoad : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  fs::path root, store, mountInfo, media;
  std::string table;
  std::map<std::string, DeviceProperties> udev;
  int devices = 0;
  ManualClock clock;
  EngineHooks hooks;                     // the engine's fault hooks: a drive that goes mid-carry
  std::map<std::string, Capacity> room;  // a mount's free and total bytes, by its label
  // Lets a carry held inside a file go on; set at the end of every case.
  std::shared_ptr<std::atomic<bool>> letGo = std::make_shared<std::atomic<bool>>(false);
  FixtureDisks* disks = nullptr;  // owned by the run model's engine
  std::map<fs::path, std::string> diskOf;
  std::unique_ptr<VessikApp> app;
  std::unique_ptr<AppWindows> windows;
  QQuickWindow* main = nullptr;

  DeviceSources sources() const {
    DeviceSources s;
    s.mountInfo = mountInfo;
    s.sysfs = root / "sys";
    s.udevFixture.emplace();
    *s.udevFixture = udev;
    s.roots = std::vector<fs::path>{media};
    s.capacityFixture = [room = room, media = media](const fs::path& path) {
      for (const auto& [label, capacity] : room) {
        const auto rel = path.lexically_normal().lexically_relative(media / label);
        if (!rel.empty() && *rel.begin() != "..") return std::optional<Capacity>(capacity);
      }
      return std::optional<Capacity>(Capacity{50'000'000'000, 100'000'000'000});
    };
    return s;
  }

  // A folder mounted under the removable root as its own disk, or on the home's disk.
  fs::path mount(const std::string& label, const std::string& uuid, bool onHomeDisk = false) {
    const fs::path point = media / label;
    fs::create_directories(point);
    ++devices;
    table += std::to_string(40 + devices) + " 1 8:" + std::to_string(devices) + " / " +
             point.string() + " rw - exfat /dev/sdc" + std::to_string(devices) + " rw\n";
    writeFileAtomically(mountInfo, table);
    udev["sdc" + std::to_string(devices)] = {{"ID_FS_LABEL", label}, {"ID_FS_UUID", uuid}};
    diskOf[point] = onHomeDisk ? "home" : label;
    if (disks) disks->disks = diskOf;
    return point;
  }

  // A card of a camera: DCIM/100CANON with a few small photos.
  fs::path card(const std::string& label, int photos, bool onHomeDisk = false) {
    const fs::path point = mount(label, "U-" + label, onHomeDisk);
    const fs::path folder = point / "DCIM" / "100CANON";
    fs::create_directories(folder);
    for (int i = 1; i <= photos; ++i) {
      QImage image(160, 120, QImage::Format_RGB32);
      // Hues repeat every 36 photos; the brightness tells each round apart, so no two are alike.
      image.fill(QColor::fromHsv(i * 50 % 360, 160, 255 - i / 36 * 16));
      const fs::path file = folder / ("IMG_000" + std::to_string(i) + ".JPG");
      image.save(QString::fromStdString(file.string()), "JPG");
    }
    return point;
  }

  StartupParts parts() {
    StartupParts p = StartupParts::system({"vessik"}, QString());
    p.log = [](const QString&) {};
    p.storeFolder = [this] { return store; };
    p.makeVolumeWatcher = [this] { return std::make_unique<VolumeWatcher>(sources(), false); };
    p.makePhoneWatcher = [] {
      return std::make_unique<PhoneWatcher>(std::make_shared<NoPhones>());
    };
    auto makeRun = p.makeRunModel;
    p.makeRunModel = [this](VolumeWatcher& v, PhoneWatcher& w, RunStore& r, SetupStore& s,
                            CardShelf& c, std::shared_ptr<Bell> bell) {
      RunModel::Services services = RunModel::Services::ofThisComputer(v, r, s, c);
      services.phones = &w;
      services.bell = std::move(bell);
      auto inspector = std::make_shared<FixtureDisks>(sources());
      inspector->disks = diskOf;
      disks = inspector.get();
      services.inspector = inspector;
      services.jobs = EngineJobs::of(std::make_shared<VessikEngine>(
          inspector, std::make_shared<MediaCaptureDates>(), store / "Journal", hooks));
      services.clock = &clock;
      return std::make_unique<RunModel>(std::move(services));
    };
    (void)makeRun;
    return p;
  }

  void start() {
    app = std::make_unique<VessikApp>(parts());
    windows = std::make_unique<AppWindows>(*app);
    main = windows->showMain();
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowExposed(main, test::eventWaitMs));
  }

  // Lets queued calls, the engine's answers and the kit's clock run until cond holds; time moves
  // only when nothing else is left to do.
  bool until(const std::function<bool()>& cond) {
    // A bound for a case that has gone wrong, far beyond what a slow machine needs.
    QDeadlineTimer giveUp(std::chrono::seconds(90));
    while (!giveUp.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (cond()) return true;
      if (const auto due = clock.nextDue(); due && !(app && app->run().pendingWork() > 0)) {
        clock.advance(due->secondsSince1970 - clock.now().secondsSince1970);
        continue;
      }
      // Engine and notes threads answer through the event loop; the desk's own steps run on the
      // system clock, which start-up does not let a test set: the event loop waits for both.
      QTest::qWait(2);
    }
    return cond();
  }

  // The desk shown and its opening over. The opening takes in only the cards mounted when the
  // figure wakes (a card mounted later waits for the next change of volumes), and its lines and
  // copies panel move the panels below them: a case plugs in and presses after it.
  bool atRestAtTheDesk() {
    return until([&] {
      return app->screen() == "desk" && app->desk().started() && !app->desk().scanning();
    });
  }

  // Mounts what mounts says, then lets the volume watcher see the new mount table.
  void plugIn(const std::function<void()>& mounts) {
    mounts();
    app->volumes().refresh();
    QCoreApplication::processEvents();
  }

  QStringList shownTexts(QQuickWindow* window = nullptr) {
    QStringList lines;
    for (QQuickItem* child : (window ? window : main)->contentItem()->childItems())
      texts(child, lines);
    return lines;
  }

  bool showing(const QString& text) {
    return until([&] { return named(main->contentItem(), text) != nullptr; });
  }

  void press(const QString& name, QQuickWindow* window = nullptr) {
    if (!window) window = main;
    QQuickItem* item = nullptr;
    QVERIFY2(until([&] { return (item = named(window, name)) && shown(item); }),
             qPrintable("no " + name + " among: " + shownTexts(window).join(" | ")));
    pressItem(item, window);
  }

  void pressItem(QQuickItem* item, QQuickWindow* window) {
    // A button that slides or fades in takes the click once it stands still.
    QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
    // Animations run on the display's time, so "still" means a few frames' worth of it.
    QElapsedTimer still;
    still.start();
    until([&] {
      const QPointF now = item->mapToScene({item->width() / 2, item->height() / 2});
      double opacity = 1;
      for (QQuickItem* i = item; i; i = i->parentItem()) opacity *= i->opacity();
      if (now != centre || opacity < 1 || !item->isEnabled()) still.restart();
      centre = now;
      return still.elapsed() >= 150;
    });
    // The pointer comes over the button before it presses, as a hand's does.
    QTest::mouseMove(window, centre.toPoint());
    QCoreApplication::processEvents();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
  }

  void onboardFully() {
    QCOMPARE(app->screen(), QString("onboarding"));
    PRESS("Ring the bell");
    PRESS("Let's get started");
    PRESS("Allow");  // cards and drives; notifications stay optional
    PRESS("Continue");
    PRESS("Use simple rules for now");  // goes on to the cameras by itself
    PRESS("Canon");
    PRESS("Continue");
    PRESS("Meet Vessik");
    PRESS("Open Vessik");
    QVERIFY(atRestAtTheDesk());
  }

  // Waits until the run holds two copies and a plan made for them.
  bool twoCopiesPlanned() {
    return until([&] {
      const RunState& s = app->run().state();
      return s.copyCount == 2 && s.report && !s.planning;
    });
  }

  // The app started past setup, a card of three photos plugged in and carried with the plan as
  // proposed, to the run's end.
  void startAndCarryACard() {
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    plugIn([&] { card("EOS_DIGITAL", 3); });
    PRESS("Back up this card\u2026");
    PRESS("Carry 3 clips");
    QVERIFY2(until([&] { return app->run().state().stage == Stage::done; }),
             qPrintable(shownTexts().join(" | ")));
  }

  // The carry column's "Add a second copy" tile (the plan column has one of that name too).
  void addSecondCopyFromTheCarryColumn() {
    QQuickItem* tile = nullptr;
    QVERIFY(until([&] {
      std::vector<QQuickItem*> found;
      allNamed(main->contentItem(), "Add a second copy", found);
      tile = found.empty() ? nullptr : found.back();
      return tile != nullptr;
    }));
    const QPointF centre = tile->mapToScene({tile->width() / 2, tile->height() / 2});
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }

  // A Qt Quick file or folder dialog in window answers as a user's pick does: chosen, accepted.
  void pickInQuickDialog(QQuickWindow* window, const char* type, const char* property,
                         const fs::path& path) {
    QObject* dialog = nullptr;
    QVERIFY2(until([&] {
               for (QObject* o : window->findChildren<QObject*>())
                 if (QByteArray(o->metaObject()->className()).startsWith(type) &&
                     o->property("visible").toBool()) {
                   dialog = o;
                   return true;
                 }
               return false;
             }),
             qPrintable(QString("no open ") + type));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    if (QByteArray(type) == "QQuickFolderDialog") dialog->setProperty("currentFolder", url);
    dialog->setProperty(property, url);
    QMetaObject::invokeMethod(dialog, "accept");
    QCoreApplication::processEvents();
  }

  // The desk's folder dialog answers as a user's pick does: the folder chosen, then accepted.
  void pickInFolderDialog(const fs::path& folder) {
    pickInQuickDialog(main, "QQuickFolderDialog", "selectedFolder", folder);
  }

  // The shown item of window whose text starts with prefix ("Make 2 collections").
  QString shownStartingWith(QQuickWindow* window, const QString& prefix) {
    for (const QString& line : shownTexts(window))
      if (line.startsWith(prefix)) return line;
    return {};
  }

  // Three small photos, IMG_1.JPG to IMG_3.JPG, with no date inside, in folder.
  static void threePhotosIn(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 1; i <= 3; ++i) {
      QImage image(80, 60, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i * 70, 160, 200));
      image.save(QString::fromStdString((folder / ("IMG_" + std::to_string(i) + ".JPG")).string()),
                 "JPG");
    }
  }

  // The photos under folder, by their path inside it.
  static std::set<std::string> photosUnder(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().extension() == ".JPG")
        found.insert(entry.path().lexically_relative(folder).generic_string());
    return found;
  }

  // A folder of three photos sorted from "Sort a Folder…" (its shortcut, the system's dialog)
  // and the sort sheet's plan saved: the "Sorted" window shows the folder's page.
  void sortAShoot(QQuickWindow*& sorted) {
    const fs::path shoot = fs::path(qEnvironmentVariable("HOME").toStdString()) / "Shoot";
    threePhotosIn(shoot);
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    // The system's folder dialog runs its own loop: it is answered from inside it.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        dialog->selectFile(QString::fromStdString(shoot.string()));
        QMetaObject::invokeMethod(dialog, "accept");
      }
    });
    answer.start();
    QTest::keySequence(main, QKeySequence(Qt::CTRL | Qt::Key_O));
    QString make;
    QVERIFY2(until([&] { return !(make = shownStartingWith(main, "Make ")).isEmpty(); }),
             qPrintable(shownTexts().join(" | ")));
    answer.stop();
    PRESS(make);
    QVERIFY(until([&] { return (sorted = windows->window("sorted")) && sorted->isVisible(); }));
  }

  // A key pressed in window once it has the focus, as a user's is.
  void keyIn(QQuickWindow* window, const QKeySequence& keys) {
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window, test::eventWaitMs));
    QTest::keySequence(window, keys);
    QCoreApplication::processEvents();
  }

  // The app's program started apart from this one, on a home of its own and the runtime folder
  // given: no resources (start-up then names each missing font).
  void startVessik(QProcess& process, const QString& runtime,
                   const QStringList& extra = QStringList()) {
    const QString home = QString::fromStdString((root / "other-home").string());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("VESSIK_RESOURCES", home + "/no-resources");
    for (const QString& pair : extra) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(build_tree::besideProgram(VESSIK_PROGRAM), QStringList());
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
  }

  // A folder of this case's own for the app's lock and socket.
  QString runtimeFolder() {
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    return QString::fromStdString(runtime.string());
  }

  // The first texts past onboarding: "Skip setup", then the ready page's "Open Vessik".
  void skipSetup() {
    QCOMPARE(app->screen(), QString("onboarding"));
    PRESS("Skip setup");
    PRESS("Open Vessik");
    QVERIFY(atRestAtTheDesk());
  }

 private Q_SLOTS:
  // No view may log a script error on the way, nor after a case has ended.
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  void init() {
    dir = std::make_unique<QTemporaryDir>();
    root = fs::path(dir->path().toStdString());
    // A case run again as a second process works in the first one's folders.
    if (qEnvironmentVariableIsSet("VESSIK_E2E_ROOT"))
      root = qEnvironmentVariable("VESSIK_E2E_ROOT").toStdString();
    store = root / "store";
    media = root / "media";
    mountInfo = root / "mountinfo";
    fs::create_directories(store);
    fs::create_directories(media);
    table.clear();
    udev.clear();
    devices = 0;
    diskOf.clear();
    disks = nullptr;
    hooks = EngineHooks();
    room.clear();
    letGo = std::make_shared<std::atomic<bool>>(false);
    if (qEnvironmentVariableIsSet("VESSIK_E2E_ROOT")) return;
    writeFileAtomically(mountInfo, "");
    // Each case starts with no copies in this computer's Videos folder.
    fs::remove_all(fs::path(qEnvironmentVariable("HOME").toStdString()) / "Videos");
  }

  void cleanup() {
    *letGo = true;  // a carry held by a case that failed goes on to its end
    windows.reset();
    app.reset();
    main = nullptr;
  }

  // First start through every step: the welcome, the keys, the brain (simple rules), the cameras
  // (Canon named), the bellhop's suit, the ready page, then the front desk.
  void everyOnboardingStepReachesTheDesk() {
    start();
    onboardFully();
    if (QTest::currentTestFailed()) return;
    const auto saved = SetupStore::load(store / "setup.json");
    QVERIFY(saved->onboarded());
    QVERIFY2(showing("Choose a folder\u2026"), qPrintable(shownTexts().join(" | ")));
  }

  // First start: onboarding, "Skip setup", the ready page, then the front desk.
  void skipSetupReachesTheDesk() {
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    QVERIFY(SetupStore::load(store / "setup.json")->onboarded());
    QVERIFY2(showing("Choose a folder\u2026"), qPrintable(shownTexts().join(" | ")));
  }

  // A card of a camera the set-up never named, copied to this computer: the plan stands, the
  // carry runs, and the hand back says the card is clear to format.
  void newCameraToThisComputerReachesItsVerdict() {
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    plugIn([&] { card("EOS_DIGITAL", 3); });
    PRESS("Back up this card\u2026");
    QVERIFY(until([&] { return app->screen() == "run"; }));
    QVERIFY2(until([&] { return app->run().state().report.has_value(); }),
             qPrintable(shownTexts().join(" | ")));
    PRESS("Carry 3 clips");
    QVERIFY2(until([&] { return app->run().state().stage == Stage::done; }),
             qPrintable(shownTexts().join(" | ")));
    const fs::path copies = fs::path(qEnvironmentVariable("HOME").toStdString()) / "Videos";
    int copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copies))
      if (entry.path().extension() == ".JPG") ++copied;
    QCOMPARE(copied, 3);
    QVERIFY2(until([&] { return shownTexts().join(" ").contains("Carried 3 clips"); }),
             qPrintable(shownTexts().join(" | ")));
    QVERIFY(app->run().state().summary && app->run().state().summary->verifiedCopies.size() == 1);
    QVERIFY(shownTexts().join(" ").contains("CLAIM TICKET", Qt::CaseInsensitive));
    // The chooser the run opened for the first copy closed once the carry began.
    QVERIFY(!named(main->contentItem(), "Choose a folder\u2026"));
  }

  // A card's road to its verdict, by how set-up went and where the copies go: the copies hold
  // every photo, the claim ticket shows, and the desk's history lists the run.
  void cardReachesClearToFormat_data() {
    QTest::addColumn<bool>("fullSetup");
    QTest::addColumn<int>("drives");
    QTest::newRow("skipped setup, this computer") << false << 0;
    QTest::newRow("named camera, one drive") << true << 1;
    QTest::newRow("skipped setup, two drives") << false << 2;
  }

  void cardReachesClearToFormat() {
    QFETCH(bool, fullSetup);
    QFETCH(int, drives);
    std::vector<fs::path> copies;
    for (int n = 1; n <= drives; ++n)
      copies.push_back(mount("T" + std::to_string(n + 4), "U-T" + std::to_string(n + 4)));
    start();
    if (fullSetup)
      onboardFully();
    else
      skipSetup();
    if (QTest::currentTestFailed()) return;
    plugIn([&] { card("EOS_DIGITAL", 3); });
    PRESS("Back up this card\u2026");
    QVERIFY2(until([&] { return app->run().state().report.has_value(); }),
             qPrintable(shownTexts().join(" | ")));
    QCOMPARE(int(app->run().state().targets.size()), std::max(drives, 1));
    if (drives == 2) {
      // One copy goes by default; the second is added with the carry column's tile, which takes
      // the other drive.
      addSecondCopyFromTheCarryColumn();
      if (QTest::currentTestFailed()) return;
      QVERIFY2(twoCopiesPlanned(), qPrintable(shownTexts().join(" | ")));
    }
    PRESS("Carry 3 clips");
    QVERIFY2(until([&] { return app->run().state().stage == Stage::done; }),
             qPrintable(shownTexts().join(" | ")));
    if (copies.empty())
      copies.push_back(fs::path(qEnvironmentVariable("HOME").toStdString()) / "Videos");
    for (const fs::path& copy : copies) {
      int copied = 0;
      for (const auto& entry : fs::recursive_directory_iterator(copy))
        if (entry.path().extension() == ".JPG") ++copied;
      QVERIFY2(copied == 3,
               qPrintable(QString::fromStdString(copy.string()) + ": " + QString::number(copied)));
    }
    QCOMPARE(int(app->run().state().summary->verifiedCopies.size()), int(copies.size()));
    // The library notes are written on each copy once the run is done.
    for (const fs::path& copy : copies) {
      const auto notesOn = [&] {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(copy, error);
             it != fs::recursive_directory_iterator(); it.increment(error))
          if (it->is_directory() && it->path().filename() == "Vessik Notes") return true;
        return false;
      };
      QVERIFY2(until(notesOn), qPrintable(QString::fromStdString(copy.string())));
    }
    QVERIFY2(
        until([&] { return shownTexts().join(" ").contains("CLAIM TICKET", Qt::CaseInsensitive); }),
        qPrintable(shownTexts().join(" | ")));
    PRESS("Front Desk");
    QVERIFY(until([&] { return app->screen() == "desk"; }));
    QCOMPARE(int(app->history().history().runs.size()), 1);
    PRESS("History");
    QVERIFY2(until([&] { return shownTexts().join(" ").contains("Canon"); }),
             qPrintable(shownTexts().join(" | ")));
  }

  // A drive pulled mid-carry: the run ends, and the hand back says the card is not safe yet and
  // how much of what was new came.
  void aDrivePulledMidCarryIsNotSafeYet() {
    mount("T5", "U-T5");
    hooks.pullDrive = [](const std::string& rel, int copy) {
      return rel == "DCIM/100CANON/IMG_0002.JPG" && copy == 1;
    };
    startAndCarryACard();
    if (QTest::currentTestFailed()) return;
    QVERIFY(app->run().state().summary->verifiedCopies.empty());
    // The receipt says how much of the three new clips came, not that nothing was new.
    QVERIFY2(until([&] {
               const QString shown = shownTexts().join(" ");
               return shown.contains("not safe yet", Qt::CaseInsensitive) &&
                      shown.contains("Carried 1 of 3 clips");
             }),
             qPrintable(shownTexts().join(" | ")));
  }

  // The drive goes after the first photo and its mount point folder stays, as after a lazy
  // unmount: nothing is written into that folder on this computer, and the hand back says the card
  // is not safe yet, naming the drive.
  void aDriveGoneMidCarryLeavingItsFolderIsNotSafeYet() {
    const fs::path point = mount("T5", "U-T5");
    const fs::path away = root / "T5 unplugged";  // the drive's own file system, out of reach
    auto gone = std::make_shared<std::atomic<bool>>(false);
    // On the run's thread; the mount table is not changed elsewhere during the carry.
    hooks.crashAfter = [this, gone, point, away](const std::string& rel) {
      if (*gone || rel != "DCIM/100CANON/IMG_0001.JPG") return false;
      *gone = true;
      fs::rename(point, away);
      fs::create_directories(point);
      std::string kept;
      std::istringstream lines(table);
      for (std::string line; std::getline(lines, line);)
        if (line.find(" " + point.string() + " ") == std::string::npos) kept += line + "\n";
      writeFileAtomically(mountInfo, kept);
      return false;
    };
    startAndCarryACard();
    if (QTest::currentTestFailed()) return;
    QVERIFY(*gone);
    QVERIFY(app->run().state().summary->verifiedCopies.empty());
    QVERIFY2(until([&] {
               const QString shown = shownTexts().join(" ");
               return shown.contains("not safe yet", Qt::CaseInsensitive) &&
                      shown.contains("T5 went missing");
             }),
             qPrintable(shownTexts().join(" | ")));
    QVERIFY(fs::is_empty(point));
    // The drive holds no photo under its final name: the run had not placed one when it went.
    for (const auto& entry : fs::recursive_directory_iterator(away))
      QVERIFY2(entry.is_directory() || entry.path().extension() == ".vessik-partial",
               qPrintable(QString::fromStdString(entry.path().string())));
  }

  // The hand back of a run whose second drive was pulled says in one line that the second copy
  // can be filled from the first.
  void aPulledSecondDriveShowsTheParityFillLine() {
    mount("T5", "U-T5");
    mount("T6", "U-T6");
    hooks.pullDrive = [](const std::string& rel, int copy) {
      return rel == "DCIM/100CANON/IMG_0002.JPG" && copy == 2;
    };
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    plugIn([&] { card("EOS_DIGITAL", 3); });
    PRESS("Back up this card\u2026");
    QVERIFY(until([&] { return app->run().state().report.has_value(); }));
    addSecondCopyFromTheCarryColumn();
    if (QTest::currentTestFailed()) return;
    PRESS("Carry 3 clips");
    QVERIFY(until([&] { return app->run().state().stage == Stage::done; }));
    // The line follows the comparison of the two copies, worked out after the run.
    QString line;
    QVERIFY2(until([&] {
               line = app->run().property("parityFillLine").toString();
               return !line.isEmpty();
             }),
             qPrintable(shownTexts().join(" | ")));
    QVERIFY2(until([&] { return shownTexts().contains(line); }),
             qPrintable(line + " not among: " + shownTexts().join(" | ")));
  }

  // Settings from its shortcut: each pane opens from the list beside it.
  void settingsOpensEachPane() {
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    QTest::keySequence(main, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QQuickWindow* settings = nullptr;
    QVERIFY(
        until([&] { return (settings = windows->window("settings")) && settings->isVisible(); }));
    for (const QString pane : {"Copies", "Cameras", "Brain", "Privacy", "General"}) {
      PRESS(pane, settings);
      // The list's entry and the pane's own header.
      QVERIFY2(until([&] { return shownTexts(settings).count(pane) >= 2; }),
               qPrintable(pane + ": " + shownTexts(settings).join(" | ")));
    }
  }

  // The road that stuck: the only copy lies on the card's own disk, so the engine refuses the
  // plan before it stands. The plan column says so and opens where copies go; it must not read
  // the card for ever.
  void aCopyOnTheCardsDiskIsSaidWithAWayForward() {
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    plugIn([&] { card("EOS_DIGITAL", 2, true); });
    PRESS("Back up this card\u2026");
    QVERIFY2(showing("That copy is on the card itself."), qPrintable(shownTexts().join(" | ")));
    QVERIFY(showing("Pick a drive or a folder on this computer."));
    QVERIFY(showing("Stopped before copying."));
    QVERIFY(showing("Choose a folder\u2026"));  // the WHERE chooser, open
  }
  // A folder chosen on the desk, its look card's Tidy, the plan moved in place, then undone: the
  // files go into dated folders and come back where they were.
  void aFolderTidiedInPlaceAndUndone() {
    const fs::path messy = fs::path(qEnvironmentVariable("HOME").toStdString()) / "Messy";
    threePhotosIn(messy);
    const std::set<std::string> before = photosUnder(messy);
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    PRESS("Choose a folder\u2026");
    pickInFolderDialog(messy);
    if (QTest::currentTestFailed()) return;
    PRESS("Tidy Messy\u2026");
    QQuickWindow* tidy = nullptr;
    QVERIFY(until([&] { return (tidy = windows->window("tidy")) && tidy->isVisible(); }));
    // Photos with no date inside: the one question first.
    PRESS("Use the file date", tidy);
    PRESS("Reorganize in place, Files move, nothing is deleted, and you can undo it.", tidy);
    PRESS("Move 3 files", tidy);
    QVERIFY2(until([&] { return named(tidy, "Undo") != nullptr; }),
             qPrintable(shownTexts(tidy).join(" | ")));
    const std::set<std::string> moved = photosUnder(messy);
    QCOMPARE(moved.size(), before.size());
    for (const std::string& file : before) QVERIFY2(!moved.count(file), file.c_str());
    PRESS("Undo", tidy);
    QVERIFY2(until([&] {
               return shownTexts(tidy).contains(
                   "The folders Vessik made are gone, and the ones it emptied are back.");
             }),
             qPrintable(shownTexts(tidy).join(" | ")));
    QCOMPARE(photosUnder(messy), before);
  }
  // The drive and card of the quit case, the same in both of its processes.
  void quitCaseMounts() {
    mount("T5", "U-T5");
    card("EOS_DIGITAL", 3);
  }

  // The first process of the quit case (run by quitMidCarryLeavesACleanSecondRun): the carry is
  // held inside its second photo until the app is asked to stop, and Ctrl+Q comes meanwhile.
  void quitMidCarryFirstProcess() {
    if (!qEnvironmentVariableIsSet("VESSIK_E2E_ROOT")) QSKIP("run by the quit case");
    static std::atomic<bool> held{false}, askedToStop{false};
    hooks.pullDrive = [](const std::string& rel, int) {
      if (rel != "DCIM/100CANON/IMG_0002.JPG" || held.exchange(true)) return false;
      // A bound only for an engine that never hears the stop.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!OwnedThreads::stopAsked() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
      askedToStop = OwnedThreads::stopAsked();
      return false;
    };
    quitCaseMounts();
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    PRESS("Back up this card\u2026");
    PRESS("Carry 3 clips");
    QVERIFY2(until([&] { return held.load(); }), qPrintable(shownTexts().join(" | ")));
    // Quit ends the application's event loop, as it ends the program's; the work is stopped and
    // waited for after it, while the app's parts are still here, as the program does.
    QTimer::singleShot(0, main,
                       [this] { QTest::keySequence(main, QKeySequence(Qt::CTRL | Qt::Key_Q)); });
    QCOMPARE(QCoreApplication::exec(), 0);
    stopWorkOrExit(0, std::chrono::seconds(60));
    QVERIFY(askedToStop.load());
    QVERIFY(app->run().state().stage != Stage::done);
  }

  // Quit while a carry runs: the work stops and the program ends; the next start on the same home
  // finds no half-written file on the drive, and the same card carried again reaches its verdict.
  void quitMidCarryLeavesACleanSecondRun() {
    const fs::path home = qEnvironmentVariable("HOME").toStdString();
    quitCaseMounts();
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VESSIK_E2E_ROOT", QString::fromStdString(root.string()));
    env.insert("VESSIK_E2E_HOME", QString::fromStdString(home.string()));
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QCoreApplication::applicationFilePath(), {"quitMidCarryFirstProcess"});
    QVERIFY(first.waitForFinished(110'000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    const fs::path drive = media / "T5";
    const auto partials = [&] {
      int n = 0;
      for (const auto& entry : fs::recursive_directory_iterator(drive))
        if (entry.path().string().find(".vessik-partial") != std::string::npos) ++n;
      return n;
    };
    const auto photos = [&] {
      int n = 0;
      for (const auto& entry : fs::recursive_directory_iterator(drive))
        if (entry.path().extension() == ".JPG") ++n;
      return n;
    };
    QCOMPARE(partials(), 0);
    QVERIFY(photos() < 3);  // the quit came mid-carry

    start();
    QVERIFY(until([&] { return app->screen() == "desk"; }));  // set up by the first start
    PRESS("Back up this card\u2026");
    QVERIFY2(until([&] { return app->run().state().report.has_value(); }),
             qPrintable(shownTexts().join(" | ")));
    // What the first run finished is already safe: the plan carries the rest.
    QString go;
    QVERIFY2(until([&] {
               for (const QString text : {"Carry 3 clips", "Carry 2 clips", "Carry 1 clip"})
                 if (named(main, text)) go = text;
               return !go.isEmpty();
             }),
             qPrintable(shownTexts().join(" | ")));
    PRESS(go);
    QVERIFY2(until([&] { return app->run().state().stage == Stage::done; }),
             qPrintable(shownTexts().join(" | ")));
    QCOMPARE(int(app->run().state().summary->verifiedCopies.size()), 1);
    QCOMPARE(photos(), 3);
    QCOMPARE(partials(), 0);
  }
  // "Sort a Folder…" from its shortcut, the folder picked in the system's dialog, the sort sheet's
  // plan saved, the "Sorted" window on the folder's page, and its export for Final Cut written as
  // well-formed XML.
  void aSortedFolderExportsFCPXML() {
    const fs::path home = qEnvironmentVariable("HOME").toStdString();
    fs::create_directories(home / "Desktop");
    QQuickWindow* sorted = nullptr;
    sortAShoot(sorted);
    if (QTest::currentTestFailed()) return;
    PRESS("Export\u2026", sorted);
    PRESS("Save for Final Cut or Resolve (.fcpxml)\u2026", sorted);
    // The dialog proposes the shoot's name on the desktop; the user takes it.
    QObject* dialog = nullptr;
    QVERIFY(until([&] {
      for (QObject* o : sorted->findChildren<QObject*>())
        if (QByteArray(o->metaObject()->className()).startsWith("QQuickFileDialog") &&
            o->property("visible").toBool())
          dialog = o;
      return dialog != nullptr;
    }));
    QMetaObject::invokeMethod(dialog, "accept");
    fs::path file;
    QVERIFY2(until([&] {
               for (const auto& entry : fs::recursive_directory_iterator(home / "Desktop"))
                 if (entry.path().extension() == ".fcpxml") file = entry.path();
               return !file.empty();
             }),
             qPrintable(dialog->property("selectedFile").toString()));
    QFile saved(QString::fromStdString(file.string()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&saved);
    int clips = 0;
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"asset") ++clips;
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(clips, 3);
  }
  // Two drives, the desk's mirror entry, the mirror sheet's compare and copy: each drive then
  // holds the other's files.
  void twoDrivesMirroredHoldEachOthersFiles() {
    const fs::path left = mount("T5", "U-T5"), right = mount("T6", "U-T6");
    writeFileAtomically(left / "Trip" / "a.mov", std::string(3000, 'a'));
    writeFileAtomically(left / "Trip" / "b.mov", std::string(4000, 'b'));
    writeFileAtomically(right / "Studio" / "c.mov", std::string(5000, 'c'));
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    PRESS("Mirror two drives\u2026");
    PRESS("Compare");
    QString copy;
    QVERIFY2(until([&] { return !(copy = shownStartingWith(main, "Copy ")).isEmpty(); }),
             qPrintable(shownTexts().join(" | ")));
    PRESS(copy);
    QVERIFY2(showing("Done"), qPrintable(shownTexts().join(" | ")));
    const auto movies = [](const fs::path& drive) {
      std::set<std::string> names;
      for (const auto& entry : fs::recursive_directory_iterator(drive))
        if (entry.path().extension() == ".mov") names.insert(entry.path().filename().string());
      return names;
    };
    const std::set<std::string> all{"a.mov", "b.mov", "c.mov"};
    QCOMPARE(movies(left), all);
    QCOMPARE(movies(right), all);
    PRESS("Done");
  }
  // Ctrl+W closes the window that has the focus, as its close button does, and leaves the others
  // open: a clip's preview, then Settings, Tidy and Sorted; on the main window it closes that too.
  void ctrlWClosesTheFocusedWindow() {
    QQuickWindow* sorted = nullptr;
    sortAShoot(sorted);
    if (QTest::currentTestFailed()) return;
    // A double click on a photo's tile opens its preview.
    QQuickItem* tile = nullptr;
    QVERIFY2(until([&] {
               std::vector<QQuickItem*> found;
               allWhose(
                   sorted->contentItem(),
                   [](const QString& name) { return name.startsWith("IMG_1.JPG, "); }, found);
               tile = found.empty() ? nullptr : found.front();
               return tile && shown(tile);
             }),
             qPrintable(shownTexts(sorted).join(" | ")));
    const QPoint centre = tile->mapToScene({tile->width() / 2, tile->height() / 2}).toPoint();
    QTest::mouseMove(sorted, centre);
    QTest::mouseDClick(sorted, Qt::LeftButton, Qt::NoModifier, centre);
    QQuickWindow* preview = nullptr;
    QVERIFY(until([&] {
      for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == "filePreview" && window->isVisible())
          preview = qobject_cast<QQuickWindow*>(window);
      return preview != nullptr;
    }));
    QVERIFY(preview->property("file").toString().endsWith("IMG_1.JPG"));
    keyIn(preview, QKeySequence(Qt::CTRL | Qt::Key_W));
    QVERIFY(until([&] { return !preview->isVisible(); }));
    QVERIFY(preview->property("file").toString().isEmpty());  // the preview ended, as closing does
    QVERIFY(sorted->isVisible());

    keyIn(main, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QQuickWindow* settings = nullptr;
    QVERIFY(
        until([&] { return (settings = windows->window("settings")) && settings->isVisible(); }));
    QVERIFY(windows->open("tidy"));
    QQuickWindow* tidy = windows->window("tidy");
    // A window opened by a command comes forward once the event loop has shown it: let it, so it
    // does not take the focus back from the window the keys go to.
    QVERIFY(until([&] { return tidy->isActive(); }));
    for (QQuickWindow* window : {settings, tidy, sorted}) {
      keyIn(window, QKeySequence(Qt::CTRL | Qt::Key_W));
      QVERIFY2(until([&] { return !window->isVisible(); }), qPrintable(window->title()));
      QVERIFY(main->isVisible());
    }
    QVERIFY(!settings->isVisible() && !tidy->isVisible());
    // Closed, not gone: opened again, each shows as before.
    QVERIFY(windows->open("sorted"));
    QCOMPARE(windows->window("sorted"), sorted);
    QVERIFY(sorted->isVisible());
    QVERIFY(until([&] { return sorted->isActive(); }));

    keyIn(main, QKeySequence(Qt::CTRL | Qt::Key_W));
    QVERIFY(until([&] { return !main->isVisible(); }));
    QVERIFY(sorted->isVisible());
  }

  // With the app running, a second start finds it, asks it to bring its main window forward and
  // leaves at once, before its start-up (which would name the fonts it lacks) and without making
  // any folder of its own.
  void aSecondStartBringsTheFirstForward() {
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    SingleInstance instance(runtimeFolder());
    QCOMPARE(instance.claim(), SingleInstance::Start::first);
    QObject::connect(&instance, &SingleInstance::forwardWanted, windows.get(),
                     &AppWindows::bringForward);
    main->close();
    QVERIFY(until([&] { return !main->isVisible(); }));

    QProcess second;
    startVessik(second, runtimeFolder());
    if (QTest::currentTestFailed()) return;
    QVERIFY(second.waitForFinished(60'000));
    const QString err = QString::fromUtf8(second.readAllStandardError());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.contains("Vessik is already running"), qPrintable(err));
    QVERIFY2(!err.contains("VessikFonts"), qPrintable(err));
    QVERIFY(!fs::exists(root / "other-home" / ".local" / "share" / "Vessik"));
    QVERIFY(!fs::exists(root / "other-home" / ".config" / "Vessik"));

    QVERIFY(until([&] { return main->isVisible(); }));
    QCOMPARE(windows->raises("main"), 1);
    QCOMPARE(app->screen(), QString("desk"));
  }

  // A start after the running app was killed (its lock and socket left behind) starts in full.
  void aStartAfterAKilledOneWorks() {
    const QString runtime = runtimeFolder();
    const QString socket = SingleInstance::socketPath(runtime);
    QProcess first;
    startVessik(first, runtime);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(until([&] {
               QLocalSocket probe;
               probe.connectToServer(socket);
               return probe.waitForConnected(100);
             }),
             qPrintable(first.readAllStandardError()));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(10'000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(socket) && QFile::exists(socket + ".lock"));

    QProcess next;
    startVessik(next, runtime, {"VESSIK_QUIT_AFTER_FIRST_FRAME=1"});
    if (QTest::currentTestFailed()) return;
    QVERIFY(next.waitForFinished(60'000));
    const QString err = QString::fromUtf8(next.readAllStandardError());
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QVERIFY2(next.exitCode() == 0, qPrintable(err));
    QVERIFY2(QString::fromUtf8(next.readAllStandardOutput()).contains("first frame"),
             qPrintable(err));
    QVERIFY2(err.contains("VessikFonts"), qPrintable(err));  // it went through start-up
  }
  // The plan column's "Add a second copy" menu: its drive row makes the second copy there.
  void aSecondCopyAddedFromThePlanColumn() {
    mount("T5", "U-T5");
    const fs::path second = mount("T6", "U-T6");
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    plugIn([&] { card("EOS_DIGITAL", 3); });
    PRESS("Back up this card\u2026");
    QVERIFY2(until([&] {
               const RunState& s = app->run().state();
               return s.report && !s.planning;
             }),
             qPrintable(shownTexts().join(" | ")));
    // The plan column's button comes first in the window; the carry column's tile after it.
    QQuickItem* button = nullptr;
    QVERIFY(until([&] {
      std::vector<QQuickItem*> found;
      allNamed(main->contentItem(), "Add a second copy", found);
      button = found.size() >= 2 ? found.front() : nullptr;
      return button != nullptr;
    }));
    pressItem(button, main);
    PRESS("T6 (50 GB free)");
    QVERIFY2(twoCopiesPlanned(), qPrintable(shownTexts().join(" | ")));
    PRESS("Carry 3 clips");
    QVERIFY2(until([&] { return app->run().state().stage == Stage::done; }),
             qPrintable(shownTexts().join(" | ")));
    QCOMPARE(int(app->run().state().summary->verifiedCopies.size()), 2);
    QCOMPARE(int(photosUnder(second).size()), 3);
  }

  // The carry column's tiles follow the carry: copy 1 moved from a drive without room to the
  // one the question offers instead, a second copy added, then, with the carry held inside a
  // file of its fourth batch, each tile names its drive and shows the files checked so far.
  void theCarryTilesFollowTheFilesToTheDriveChosenInstead() {
    mount("T7", "U-T7");
    room["T7"] = Capacity{1000, 100'000'000'000};
    mount("T5", "U-T5");
    mount("T9", "U-T9");
    room["T9"] = Capacity{60'000'000'000, 100'000'000'000};
    // Two copies take half a batch's writes of files to a batch. A batch's files are moved while
    // the next ones are copied, and reported once moved: by the fourth batch, the first is
    // checked.
    constexpr int batchWrites = 512;  // the test's, below the run's own
    hooks.batchWrites = batchWrites;
    constexpr int photos = batchWrites * 3 / 2 + 6, heldAt = photos - 4;
    auto held = std::make_shared<std::atomic<bool>>(false);
    auto seen = std::make_shared<std::set<std::string>>();  // the engine's run thread only
    hooks.pullDrive = [held, seen, letGo = letGo](const std::string& rel, int copy) {
      if (copy != 1 || held->load()) return false;
      seen->insert(rel);
      if (static_cast<int>(seen->size()) < heldAt) return false;
      held->store(true);
      // A bound only for a case that never lets go.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!letGo->load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
      return false;
    };
    start();
    skipSetup();
    if (QTest::currentTestFailed()) return;
    plugIn([&] { card("EOS_DIGITAL", photos); });
    PRESS("Back up this card\u2026");
    PRESS("Use T9 instead (60 GB free)");
    QVERIFY2(until([&] {
               const RunState& s = app->run().state();
               return s.report && !s.planning && !s.targets.empty() && s.targets[0].label == "T9" &&
                      s.stage == Stage::plan;
             }),
             qPrintable(shownTexts().join(" | ")));
    addSecondCopyFromTheCarryColumn();
    if (QTest::currentTestFailed()) return;
    QVERIFY2(twoCopiesPlanned(), qPrintable(shownTexts().join(" | ")));
    PRESS("Carry " + QString::number(photos) + " clips");
    QVERIFY2(until([&] { return held->load(); }), qPrintable(shownTexts().join(" | ")));

    // The shown item of that object name (a column's content may be made twice, one hidden),
    // found through the items as drawn: a loaded view's items are not its loader's children.
    const auto shownObject = [&](const QString& objectName) -> QQuickItem* {
      std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        if (!item->isVisible() || item->opacity() <= 0) return nullptr;
        if (item->objectName() == objectName) return item;
        for (QQuickItem* child : item->childItems())
          if (QQuickItem* found = find(child)) return found;
        return nullptr;
      };
      return find(main->contentItem());
    };
    // What each tile shows, as drawn: its texts and how far its rail is filled.
    const auto tileShows = [&](int copy, const QString& label, const QString& meta) {
      QQuickItem* tile = shownObject("tile" + QString::number(copy));
      if (!tile) return false;
      const auto checked = app->run().state().checked.find(copy);
      const int done = checked == app->run().state().checked.end() ? 0 : checked->second;
      QStringList lines;
      texts(tile, lines);
      return done > 0 && lines.contains(label) && lines.contains(meta) &&
             lines.contains("Checked") &&
             lines.contains(QString("%1 / %2").arg(done).arg(photos)) &&
             qFuzzyCompare(tile->property("fraction").toDouble(), double(done) / photos);
    };
    QVERIFY2(until([&] {
               return tileShows(1, "T9", "Copy 1 \u00b7 60 GB free") &&
                      tileShows(2, "T5", "Copy 2 \u00b7 50 GB free");
             }),
             qPrintable(shownTexts().join(" | ")));
    // The plan column no longer offers the carry.
    QVERIFY(!shownObject("goLine"));

    PRESS("Stop\u2026");
    PRESS("Stop");
    *letGo = true;
    QVERIFY2(until([&] { return app->run().state().stage != Stage::carry; }),
             qPrintable(shownTexts().join(" | ")));
  }
};

VESSIK_TEST_MAIN(int argc, char** argv) {
  // A home of its own: this computer's copies land in its Videos folder.
  QTemporaryDir made;
  const QString home = qEnvironmentVariableIsSet("VESSIK_E2E_HOME")
                           ? qEnvironmentVariable("VESSIK_E2E_HOME")
                           : made.path();
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
  qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
  QApplication application(argc, argv);
  MainRoad test;
  // The notes written on the copies and other owned work end before the libraries they use.
  return leaveProcess(QTest::qExec(&test, argc, argv));
}

#include "end_to_end_test.moc"
