// The app shell: start-up in its order with recording fakes, the fallbacks for unreadable files,
// the three providers, the main window's screen, the commands and their enabled rules, "Replay
// setup" and the "Sorted" command.

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <filesystem>

#include "Vessik/app/app_commands.hpp"
#include "Vessik/app/app_windows.hpp"
#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/app/scene_graph.hpp"
#include "Vessik/app/tray_menu.hpp"
#include "Vessik/app/vessik_app.hpp"
#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/onboarding/onboarding_model.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwindow/notch_panel.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "engine/core/atomic_file.hpp"
#include "qml/clock.hpp"
#include "tests/Vessik/event_wait.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "tests/Vessik/test_batch.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// The iPhone layer: notes when the watcher starts browsing, finds no phone.
class RecordingBrowser : public PhoneBrowser {
 public:
  // Keeps a reference to the fixture's log rather than a copy, so its lines fall in order among
  // those of the other fakes. The log must outlive the browser.
  explicit RecordingBrowser(QStringList& log) : log_(log) {}
  // The events argument is dropped, so the watcher never hears back from this browser.
  void start(PhoneEvents) override {
    log_.append("phone.browse");
    started = true;
  }
  // Lets a test ask whether browsing began without searching the log.
  bool started = false;

 private:
  QStringList& log_;
};

}  // namespace

// Each test builds a VessikApp from parts() over the temporary folder that init() makes fresh,
// then drives it directly or through AppWindows. Files the app should find at start must be
// written before it is constructed. The clock, SortedLibrary, Tidier and FolderSorter are reached
// through process-wide instances, so their state carries from one test to the next unless it is
// reset.
class ShellTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  // The folder handed to the app as its store; tests put setup.json and runs.json here and read
  // them back.
  fs::path store;
  // The file the volume watcher reads as its mount table. init() leaves it empty, so a test that
  // needs a drive writes a line before building the app.
  fs::path mountInfo;
  // One list for the lambdas in parts() and the phone browser, so the order of calls across them
  // can be compared as a whole.
  QStringList log;
  // Set when the app calls makePhoneWatcher, and shared with that watcher so a test can still look
  // at it after construction.
  std::shared_ptr<RecordingBrowser> browser;

  // Parts that touch nothing of this machine: a made-up mount table with one card, the store in
  // a temporary folder, fonts that resolve, every call written to `log`.
  StartupParts parts(QStringList arguments = {"vessik"}) {
    // Starts from the system's parts and overwrites some of them. A part not replaced below keeps
    // its system version, so a new one that reaches the machine needs its own fake here.
    StartupParts p = StartupParts::system(arguments, QString());
    p.log = [this](const QString& line) { log.append(line); };
    p.registerFonts = [this] { log.append("registerFonts"); };
    // Claims that each font resolves, which keeps font warnings out of the log; the start-up test
    // swaps in a version that refuses two.
    p.fontResolves = [this](const QString& name) {
      log.append("resolve " + name);
      return true;
    };
    // Reads the member when called, not when parts() runs. Start-up calls this twice, once ahead
    // of the setup store and once ahead of the run store.
    p.storeFolder = [this] {
      log.append("storeFolder");
      return store;
    };
    p.makeVolumeWatcher = [this] {
      log.append("makeVolumeWatcher");
      DeviceSources sources;
      sources.mountInfo = mountInfo;
      sources.sysfs = fs::path(dir->path().toStdString()) / "sys";
      // The fixture is empty until emplace() makes the map, which the next line then fills. Its
      // key sdc1 matches the /dev/sdc1 in the mount lines the tests write, and this is how the
      // drive gets the UUID U-DRIVE.
      sources.udevFixture.emplace();
      (*sources.udevFixture)["sdc1"] = {{"ID_FS_LABEL", "Drive"}, {"ID_FS_UUID", "U-DRIVE"}};
      // Tests mount their drive at media/Drive, directly below this root.
      sources.roots = std::vector<fs::path>{fs::path(dir->path().toStdString()) / "media"};
      // Gives fixed figures for any path, so results do not depend on the disk the tests run on.
      sources.capacityFixture = [](const fs::path&) {
        return std::optional<Capacity>(Capacity{1000, 2000});
      };
      return std::make_unique<VolumeWatcher>(sources, false);
    };
    p.makePhoneWatcher = [this] {
      log.append("makePhoneWatcher");
      // Kept in the fixture as well as given to the watcher; a second app in the same test would
      // replace it here.
      browser = std::make_shared<RecordingBrowser>(log);
      return std::make_unique<PhoneWatcher>(browser);
    };
    // Copies the system's factory before the next statement overwrites it. The wrapper logs the
    // call and then runs this copy; going through p.makeRunModel instead would lead back into the
    // wrapper.
    auto makeRun = p.makeRunModel;
    p.makeRunModel = [this, makeRun](VolumeWatcher& v, PhoneWatcher& w, RunStore& r, SetupStore& s,
                                     CardShelf& c, std::shared_ptr<Bell> bell) {
      log.append("makeRunModel");
      return makeRun(v, w, r, s, c, std::move(bell));
    };
    // The prefix tells a step reported as reached from the factory calls logged on the way to it.
    p.reached = [this](const char* step) { log.append(QString("step ") + step); };
    return p;
  }

  // Has to run before the app is built, since the tests rely on the file being read at start. The
  // folder already exists, made by init().
  void writeSetup(const std::string& text) { writeFileAtomically(store / "setup.json", text); }

  // The clock ticks only while a window can be seen: one shown, and the clock live as at start.
  static bool showWithLiveClock(QWindow& window) {
    window.resize(100, 100);
    window.show();
    // Exposure arrives from the window system some time after show(), so it is awaited before the
    // clock goes live. Failure is returned for the caller's QVERIFY to report, because that macro
    // returns without a value and cannot be used in a function returning bool.
    if (!QTest::qWaitForWindowExposed(&window, test::eventWaitMs)) return false;
    ClockSingleton::instance()->goLive();
    return true;
  }

  // Names just the one key; a file without the others still counts as readable and opens on the
  // desk.
  std::unique_ptr<VessikApp> onboardedApp() {
    writeSetup(R"({"onboarded": true})");
    return std::make_unique<VessikApp>(parts());
  }

 private Q_SLOTS:
  // Qt Test runs this once before the first test, whereas init() runs again ahead of each test
  // function and each data row.
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  // An idle app does not wake: the views' clock ticks only while something watches the time and
  // a window can be seen, once a frame for `now` and at the resting rate for `rest` alone.
  void liveClockTicksOnlyWhileWatchedAndSeen() {
    ClockSingleton* clock = ClockSingleton::instance();
    QWindow window;
    QVERIFY(showWithLiveClock(window));
    // A window can be seen, but nothing reads the time yet, so the clock must stand still.
    QVERIFY(!clock->ticking());
    const double before = clock->now();
    QQmlEngine engine;
    // Lets the import of Vessik.Look find the QML module built into the program's resources.
    engine.addImportPath("qrc:/qt/qml");
    // Makes an object whose one property is bound to the given clock property; the binding is the
    // watching. Destroying the object ends it, so the scopes below decide how long each watcher
    // lives. A component that fails to load gives null, with its error printed.
    auto watch = [&](const char* property) {
      QQmlComponent component(&engine);
      component.setData(QByteArray("import QtQuick\nimport Vessik.Look\nQtObject { property real "
                                   "t: Clock.") +
                            property + " }",
                        QUrl());
      std::unique_ptr<QObject> watcher(component.create());
      if (!watcher) qWarning() << component.errorString();
      return watcher;
    };
    {
      auto resting = watch("rest");
      QVERIFY(resting);
      QVERIFY(clock->ticking());
      // 16 ms is one frame at about 60 a second, so a larger interval means the slower resting
      // rate.
      QVERIFY(clock->tickInterval() > 16);
      // Often enough that a drifting snooze letter moves about a point at a time.
      QVERIFY(clock->tickInterval() <= 1000 / 12);
      {
        // With both properties watched, the faster need decides: the interval drops to 16 although
        // the first watcher is still there.
        auto frames = watch("now");
        QVERIFY(frames);
        QCOMPARE(clock->tickInterval(), 16);
        QVERIFY(clock->now() >= before);
      }
      // With no window to be seen, it rests until one is shown again.
      window.hide();
      // The resting watcher still exists here, so the clock is paused for want of a window and not
      // for want of a watcher. That is why showing the window again is enough to restart it.
      QTRY_VERIFY_WITH_TIMEOUT(clock->waitingForAWindow(), test::eventWaitMs);
      QVERIFY(!clock->ticking());
      window.show();
      QTRY_VERIFY_WITH_TIMEOUT(clock->ticking(), test::eventWaitMs);
      QVERIFY(!clock->waitingForAWindow());
      // The frame watcher went out of scope before the window was hidden, so the clock must come
      // back at the resting rate, not at 16.
      QTRY_VERIFY_WITH_TIMEOUT(clock->tickInterval() > 16, test::eventWaitMs);
    }
    // The last watcher is gone while the window is still shown, so this stop comes from nobody
    // watching.
    QTRY_VERIFY_WITH_TIMEOUT(!clock->ticking(), test::eventWaitMs);
  }

  // A bubble at rest reads no time (the run window always holds one, mostly hidden): only while a
  // new line fades in does it keep the clock ticking once a frame.
  void restingBubbleLeavesTheClockAlone() {
    ClockSingleton* clock = ClockSingleton::instance();
    QWindow window;
    QVERIFY(showWithLiveClock(window));
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    // The inline object stands in for the run model with the members the bubble is given to use:
    // the tip, the hidden flag and two functions that do nothing.
    component.setData(R"(import QtQuick
import Vessik.Look
SpeechBubble {
    width: 300
    run: QtObject {
        property var tip: "Plug in the drive."
        property bool tipsHidden: false
        function ask(question) {}
        function clearAnswer() {}
    }
})",
                      QUrl());
    std::unique_ptr<QObject> bubble(component.create());
    QVERIFY2(bubble, qPrintable(component.errorString()));
    // Waits for quiet first, so that the ticking checked below can come from the new tip and not
    // from the bubble's own appearance.
    QTRY_VERIFY_WITH_TIMEOUT(!clock->ticking(), test::eventWaitMs);
    QObject* run = bubble->property("run").value<QObject*>();
    // Setting the property notifies its bindings before the call returns, so the next two checks
    // need no waiting.
    run->setProperty("tip", "Carrying now.");
    QVERIFY(clock->ticking());
    QCOMPARE(clock->tickInterval(), 16);
    QTRY_VERIFY_WITH_TIMEOUT(!clock->ticking(), test::eventWaitMs);
  }

  // Runs before each test function and each data row. Assigning the new temporary folder destroys
  // the previous one, which removes its files from disk.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    store = fs::path(dir->path().toStdString()) / "store";
    fs::create_directories(store);
    mountInfo = fs::path(dir->path().toStdString()) / "mountinfo";
    writeFileAtomically(mountInfo, "");
    log.clear();
    // The library is shared by the whole process, and a test may leave it on a folder, as
    // commandsFollowOnboarding does with /a/folder. Without this reset the next test would begin
    // there.
    SortedLibrary::shared().showAll();
  }

  void startupRunsItsStepsInOrder() {
    // A drive is mounted, so each listing asks the copy-volume provider.
    const fs::path drive = fs::path(dir->path().toStdString()) / "media" / "Drive";
    fs::create_directories(drive);
    // A line in the kernel's mountinfo layout: the mount point is the fifth field, and after the
    // lone dash come the file system type and the device. The last part of /dev/sdc1 picks the
    // udev entry made in parts().
    writeFileAtomically(mountInfo, "40 1 8:1 / " + drive.string() + " rw - ext4 /dev/sdc1 rw\n");
    StartupParts p = parts();
    // Refuses InstrumentSerif-Italic and JetBrainsMono-SemiBold and accepts the other three, so
    // the log must hold two warnings. The part is replaced before the app takes the parts over.
    p.fontResolves = [this](const QString& name) {
      log.append("resolve " + name);
      return !name.startsWith("JetBrainsMono-Semi") && !name.endsWith("Italic");
    };
    VessikApp app(std::move(p));
    // The whole log is compared, so an extra, missing or moved call fails. Font warnings come
    // after all five lookups, not between them. The copyVolumes step follows runStore because that
    // provider reads the history, although the volume watcher was made earlier.
    const QStringList expected = {
        "registerFonts",
        "step registerFonts",
        "resolve InstrumentSerif-Regular",
        "resolve InstrumentSerif-Italic",
        "resolve JetBrainsMono-Regular",
        "resolve JetBrainsMono-SemiBold",
        "resolve JetBrainsMono-ExtraBold",
        "VessikFonts: InstrumentSerif-Italic did not resolve; text using it falls back to the "
        "system font",
        "VessikFonts: JetBrainsMono-SemiBold did not resolve; text using it falls back to the "
        "system font",
        "step checkFonts",
        "storeFolder",
        "step storeFolder",
        "step setupStore",
        "step brainSetup",
        "step onboarding",
        "makeVolumeWatcher",
        "step volumeWatcher",
        "storeFolder",
        "step runStore",
        "step copyVolumes",
        "step cardShelf",
        "makePhoneWatcher",
        "phone.browse",
        "step phoneWatcher",
        "makeRunModel",
        "step runModel",
        "step notchPanel",
        "step frontDesk",
        "step tidier",
        "step folderSorter",
        "step sortedLibrary",
        "step fields",
    };
    QCOMPARE(log, expected);

    // Read straight after construction, so the brain is still in its first state, with no pull
    // under way and no model named.
    QCOMPARE(app.onboarding().brain().stateGadget().kind(), QString("checking"));
    QVERIFY(!app.onboarding().brain().pulling());
    QVERIFY(!app.onboarding().brain().ollamaModel());
    // Compares addresses: onboarding must work on the app's own store, so that a choice made there
    // is seen by the rest of the app. An equal copy would not do.
    QVERIFY(&app.onboarding().store() == &app.store());
    QVERIFY(app.notch().started());
    QCOMPARE(app.notch().hostedInset(), -1.0);
    QVERIFY(&app.notch().run() == &app.run());
    QCOMPARE(app.volumes().volumes().size(), std::size_t(1));
    // Nothing was written: both files are first written on a change.
    QVERIFY(!fs::exists(store / "setup.json"));
    QVERIFY(!fs::exists(store / "runs.json"));
  }

  // A volume with a DCIM folder reads as a card, unless the history saved a copy on it: from
  // the first screen on, start-up's second listing tells it apart.
  void volumesHoldingSavedCopiesAreNoCardsFromTheStart_data() {
    QTest::addColumn<bool>("copyOnIt");
    QTest::newRow("no saved copy") << false;
    QTest::newRow("a saved copy") << true;
  }
  void volumesHoldingSavedCopiesAreNoCardsFromTheStart() {
    QFETCH(bool, copyOnIt);
    const fs::path drive = fs::path(dir->path().toStdString()) / "media" / "Drive";
    // This folder is what makes the volume read as a card.
    fs::create_directories(drive / "DCIM");
    writeFileAtomically(mountInfo, "40 1 8:1 / " + drive.string() + " rw - vfat /dev/sdc1 rw\n");
    if (copyOnIt) {
      // The volumeUUID equals the ID_FS_UUID that parts() gives sdc1, and that match marks the
      // drive as one holding copies.
      writeFileAtomically(store / "runs.json",
                          R"({"copies": [{"label": "A", "volumeUUID": "U-DRIVE", "path": "x"}]})");
    }
    VessikApp app(parts());
    // The volume is listed in both rows; a saved copy changes whether it counts as a card, so the
    // card count goes from 1 to 0.
    QCOMPARE(app.volumes().volumes().size(), std::size_t(1));
    QCOMPARE(app.volumes().cards().size(), std::size_t(copyOnIt ? 0 : 1));
  }

  void providersReadTheHistoryOnEveryCall() {
    VessikApp app(parts());
    QCOMPARE(app.copyVolumeUUIDs(), std::set<std::string>());
    QCOMPARE(app.volumes().copyVolumeUUIDs(), std::set<std::string>());

    // Works on a copy, which has no effect on the app until setHistory() puts it in place.
    RunHistory history = app.history().history();
    // The second copy has no volume UUID and adds nothing to the set, so three copies give two
    // ids.
    history.copies = {{"A", "U1", "Drive A", "Backups"},
                      {"B", std::nullopt, std::nullopt, "/home/x"},
                      {"C", "U2", std::nullopt, "y"}};
    // The first and third cameras share the gopro preset with different prefixes, GP_ and GX_, to
    // show which one is kept.
    history.cameras = {{"k1", "gopro", "GoPro", "GP_", "{year}", RunMode::askFirst, 1},
                       {"k2", "sony", "Sony", "A7_", "{year}", RunMode::askFirst, 1},
                       {"k3", "gopro", "GoPro 2", "GX_", "{year}", RunMode::askFirst, 1}};
    history.placeNames = {{"48.85,2.35", "Home"}};
    // The app and its watcher already exist, so the new answers below can come only from reading
    // the history again on each call, not from something kept at start.
    app.history().setHistory(history);

    const std::set<std::string> uuids{"U1", "U2"};
    QCOMPARE(app.copyVolumeUUIDs(), uuids);
    QCOMPARE(app.volumes().copyVolumeUUIDs(), uuids);
    // Two cameras of one preset: the earlier record's prefix.
    const std::map<std::string, std::string> prefixes{{"gopro", "GP_"}, {"sony", "A7_"}};
    QCOMPARE(app.savedPrefixes(), prefixes);
    // The shared tidier is asked directly, which shows that the app has connected its providers to
    // it.
    QCOMPARE(Tidier::shared().savedPrefixes(), prefixes);
    QCOMPARE(Tidier::shared().placeNames(), history.placeNames);
  }

  void unreadableStoredFilesGiveDefaultsAndStayUntouched_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("screen");
    // A null string means that no file is written, which differs from a file with empty text; the
    // test tells them apart with isNull().
    QTest::newRow("missing") << QString() << "onboarding";
    QTest::newRow("not json") << "{onboarded"
                              << "onboarding";
    QTest::newRow("only onboarded") << R"({"onboarded": true})"
                                    << "desk";
    // One value that cannot be read discards the whole file, including the onboarded flag that is
    // fine by itself, so the app opens on onboarding.
    QTest::newRow("a brain that is no case") << R"({"onboarded": true, "brain": "oracle"})"
                                             << "onboarding";
    // The same holds one level down: a look lacking one of its parts spoils the file, while absent
    // top-level keys, as in the row before last, do not.
    QTest::newRow("a look without its hat")
        << R"({"onboarded": true, "look": {"face": "grin", "hair": "buzz", "outfit": "navy"}})"
        << "onboarding";
  }
  void unreadableStoredFilesGiveDefaultsAndStayUntouched() {
    QFETCH(QString, setup);
    QFETCH(QString, screen);
    if (!setup.isNull()) writeSetup(setup.toStdString());
    // The history is broken in each row, so it must fall back to its defaults whatever state the
    // setup file is in.
    writeFileAtomically(store / "runs.json", "[not a history");
    VessikApp app(parts());
    QCOMPARE(app.screen(), screen);
    QVERIFY(app.history().history() == RunHistory());
    // A missing file would read as an empty string here and fail, so this catches removal as well
    // as rewriting.
    QCOMPARE(QString::fromStdString(readWholeFile(store / "runs.json").value_or("")),
             QString("[not a history"));
    if (!setup.isNull()) {
      QCOMPARE(QString::fromStdString(readWholeFile(store / "setup.json").value_or("")), setup);
    }
  }

  void anyArgumentBeginningWithTwoDashesKeepsThePhoneBrowserOff_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("browsing");
    QTest::newRow("program only") << QStringList{"/usr/bin/vessik"} << true;
    QTest::newRow("single dash") << QStringList{"vessik", "-style", "fusion"} << true;
    QTest::newRow("last") << QStringList{"vessik", "a", "--quiet"} << false;
    QTest::newRow("first") << QStringList{"vessik", "--x", "b"} << false;
    // The program's own path is checked along with the arguments after it.
    QTest::newRow("program path") << QStringList{"--vessik"} << false;
    QTest::newRow("bare") << QStringList{"vessik", "--"} << false;
  }
  void anyArgumentBeginningWithTwoDashesKeepsThePhoneBrowserOff() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, browsing);
    // The watcher and its browser are made in each row; the arguments decide whether start() is
    // called on it, so the pointer is set even when browsing stays off.
    VessikApp app(parts(arguments));
    QCOMPARE(browser->started, browsing);
  }

  // OpenGL that rasterizes on the CPU hands drawing to Qt Quick's software renderer; a GPU's
  // driver keeps it.
  void softwareRasterizersAreKnownByTheirRenderer_data() {
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("softpipe") << "softpipe" << true;
    QTest::newRow("swrast") << "Mesa DRI swrast" << true;
    QTest::newRow("old Mesa") << "Software Rasterizer" << true;
    // Matching ignores case.
    QTest::newRow("upper case") << "LLVMPIPE" << true;
    QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    // The driver's text mentions LLVM although a GPU does the drawing, so looking for that word
    // alone would wrongly send this machine to the software renderer.
    QTest::newRow("AMD") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)" << false;
    QTest::newRow("NVIDIA") << "NVIDIA GeForce RTX 3060/PCIe/SSE2" << false;
    // Mesa appears here and in the swrast row alike, so that name decides nothing either.
    QTest::newRow("virtual GPU") << "virgl (Mesa Intel(R) Xe Graphics)" << false;
  }
  void softwareRasterizersAreKnownByTheirRenderer() {
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(softwareRasterizer(renderer), software);
  }

  // The desk's bell and the stamp at a run's end sound through the app's one bell, whose ring
  // keeps the user's "Sounds" choice (the desk bell's own rule).
  void theDeskAndTheRunsEndRingTheAppsBell() {
    StartupParts p = parts();
    QStringList rings;
    // Writes each ring as its kind and strike count. The list is declared before the app and so
    // outlives it, which the captured reference needs.
    p.ring = [&rings](bool stamp, int strikes) {
      rings.append(QString("%1 %2").arg(stamp ? "stamp" : "bell").arg(strikes));
    };
    VessikApp app(std::move(p));
    // The desk's bell is one plain strike, logged as "bell 1"; the direct call below asks for a
    // stamp with two strikes and gives "stamp 2".
    app.desk().ringBell();
    QVERIFY(app.run().services().bell);
    app.run().services().bell->ring(true, 2);
    QCOMPARE(rings, QStringList({"bell 1", "stamp 2"}));
  }

  void screenFollowsSetupAndTheRunStage() {
    VessikApp app(parts());
    QSignalSpy changed(&app, &VessikApp::screenChanged);
    QCOMPARE(app.screen(), QString("onboarding"));
    // Onboarding outranks the run stage, so this changes no screen and sends no signal.
    app.run().setStage(Stage::carry);
    QCOMPARE(app.screen(), QString("onboarding"));  // even during a run
    QCOMPARE(changed.count(), 0);
    // The stage set earlier now takes effect: the screen goes from onboarding straight to the run,
    // without passing the desk.
    app.store().setOnboarded(true);
    QCOMPARE(app.screen(), QString("run"));
    app.run().setStage(Stage::done);
    // Moving from carry to done stays on the run screen, so the count is still 1. The signal
    // reports a change of screen, not of stage.
    QCOMPARE(changed.count(), 1);
    app.run().setStage(Stage::idle);
    QCOMPARE(app.screen(), QString("desk"));
    QCOMPARE(changed.count(), 2);
  }

  void commandsFollowOnboarding() {
    VessikApp app(parts());
    AppWindows windows(app);
    struct Row {
      const char* menu;
      const char* title;
      const char* shortcut;
      bool before;
      bool after;
    };
    // The last two columns give the enabled state before and after onboarding. Order matters,
    // since rows are compared with the command list by position.
    const std::vector<Row> table = {
        {"Vessik", "Settings…", "Ctrl+,", true, true},
        {"Vessik", "Replay setup", "", false, true},
        {"Vessik", "Check for Updates…", "", false, false},  // the updater cannot check here
        {"Vessik", "Quit Vessik", "Ctrl+Q", true, true},
        {"File", "Sort a Folder…", "Ctrl+O", false, true},
        {"File", "Tidy a Folder…", "Ctrl+Shift+O", false, true},
        {"Window", "Sorted", "Ctrl+Shift+S", false, true},
    };
    for (bool onboarded : {false, true}) {
      app.store().setOnboarded(onboarded);
      // Asked for again after each change of the flag, so the enabled values belong to the current
      // state.
      const std::vector<AppCommand> list = windows.commands().list();
      // Checked first, because the loop below indexes the list by the table's size.
      QCOMPARE(list.size(), table.size());
      for (std::size_t i = 0; i < table.size(); ++i) {
        QCOMPARE(list[i].menu, QString(table[i].menu));
        QCOMPARE(list[i].title, QString(table[i].title));
        QCOMPARE(list[i].shortcut, QString(table[i].shortcut));
        QCOMPARE(list[i].enabled, onboarded ? table[i].after : table[i].before);
      }
    }
    // A disabled command does nothing.
    app.store().setOnboarded(false);
    // Serves as a witness: had the command run, it would have switched the library to all folders
    // and cleared this one.
    SortedLibrary::shared().showFolder("/a/folder");
    QVERIFY(!windows.commands().trigger("sorted"));
    QVERIFY(SortedLibrary::shared().folder());
    QCOMPARE(windows.raises("sorted"), 0);
  }

  void replaySetupStartsOnboardingAgainAndKeepsTheChoices() {
    writeSetup(R"({"onboarded": true, "name": "Pip", "tone": "hype"})");
    VessikApp app(parts());
    // Puts a run under way, to show that replaying setup takes the screen even then.
    app.run().setStage(Stage::carry);
    QCOMPARE(app.screen(), QString("run"));
    // Both pointers serve as addresses to compare. The old model is replaced by replaySetup(), so
    // it must not be used through this pointer afterwards.
    OnboardingModel* before = &app.onboarding();
    BrainSetup* brain = &before->brain();
    QSignalSpy replaced(&app, &VessikApp::onboardingChanged);

    app.replaySetup();
    QCOMPARE(replaced.count(), 1);
    QVERIFY(&app.onboarding() != before);
    // The new onboarding model is given the same brain setup, so what that object holds survives
    // the replay.
    QVERIFY(&app.onboarding().brain() == brain);
    QCOMPARE(app.onboarding().stepName(), QString("welcome"));
    QCOMPARE(app.screen(), QString("onboarding"));
    // Loads the file from disk into a separate store, which shows the cleared flag was saved at
    // once along with the name and tone.
    auto saved = SetupStore::load(store / "setup.json");
    QVERIFY(!saved->onboarded());
    QCOMPARE(saved->name(), QString("Pip"));
    QCOMPARE(saved->tone(), QString("hype"));
  }

  void sortedShowsAllFoldersOnceAndRaisesItsWindowEachTime() {
    auto app = onboardedApp();
    AppWindows windows(*app);
    // Begins on a single folder so that the first command has something to change; the spy is made
    // afterwards and does not count this move.
    SortedLibrary::shared().showFolder("/photos/sorted");
    QSignalSpy placeChanged(&SortedLibrary::shared(), &SortedLibrary::placeChanged);

    QVERIFY(windows.commands().trigger("sorted"));
    QCOMPARE(SortedLibrary::shared().placeText(), QString("all"));
    QCOMPARE(windows.raises("sorted"), 1);
    QQuickWindow* window = windows.window("sorted");
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->title(), QString("Sorted"));
    QCOMPARE(window->minimumSize(), QSize(980, 600));
    QCOMPARE(window->size(), QSize(1240, 800));

    QVERIFY(windows.commands().trigger("sorted"));
    // The second command finds the library already showing all folders, so the place signal stays
    // at one while the raise count goes on to 2.
    QCOMPARE(placeChanged.count(), 1);
    QCOMPARE(windows.raises("sorted"), 2);
    QVERIFY(windows.window("sorted") == window);  // the same window, brought forward
  }

  // The tray's menu is the menu list as it is now: lines that cannot be chosen, separators,
  // actions with their shortcut shown that run the shell's commands.
  void trayMenuIsBuiltFromTheListAndRunsTheShellsCommands() {
    auto app = onboardedApp();
    AppWindows windows(*app);
    const std::vector<MenuItem> items = windows.trayItems();
    QCOMPARE(items.front().title, std::string("Open Vessik"));
    QCOMPARE(items.back().title, std::string("Quit Vessik"));

    QMenu menu;
    std::vector<std::string> ran;
    // The first callback receives the id of a chosen command. The second decides whether an action
    // can be chosen, and here it refuses just the sorted one.
    fillTrayMenu(
        menu, items, [&](const std::string& command) { ran.push_back(command); },
        [](const std::string& command) { return command != "sorted"; });
    QStringList shown;
    for (QAction* action : menu.actions()) {
      if (action->isSeparator()) {
        shown << "separator";
        continue;
      }
      // Renders an action as its text, then its shortcut if it has one, then a mark if it is off,
      // so the whole menu compares as one list.
      shown << action->text() +
                   (action->shortcut().isEmpty() ? QString()
                                                 : " " + action->shortcut().toString()) +
                   (action->isEnabled() ? "" : " (off)");
    }
    QCOMPARE(shown, QStringList({"Open Vessik", "Sort a Folder\u2026", "Sorted Folders (off)",
                                 "separator", "Settings\u2026 Ctrl+,", "Quit Vessik Ctrl+Q"}));
    // Separators take a position too: Open, Sort a Folder, Sorted Folders and the separator are 0
    // to 3, which puts Settings at 4.
    menu.actions().at(4)->trigger();
    QCOMPARE(ran, std::vector<std::string>{"settings"});

    // Rebuilt from a new list, nothing of the old one stays.
    fillTrayMenu(menu, {{MenuItem::Kind::text, {}, "Last runs", {}}}, [](const std::string&) {});
    QCOMPARE(menu.actions().size(), 1);
    QVERIFY(!menu.actions().front()->isEnabled());

    // Goes through the shell's real handler this time, not the recording callback above, so a
    // window must open.
    windows.runTrayCommand("settings");
    QVERIFY(windows.window("settings"));
    QCOMPARE(trayToolTip(std::nullopt), std::string("Vessik"));
  }

  void windowsOpenByIdWithTheirSizes() {
    auto app = onboardedApp();
    AppWindows windows(*app);
    // An id that names no window is refused with false.
    QVERIFY(!windows.open("nowhere"));
    QVERIFY(windows.open("tidy"));
    QCOMPARE(windows.window("tidy")->title(), QString("Tidy"));
    QCOMPARE(windows.window("tidy")->minimumSize(), QSize(1040, 680));
    QCOMPARE(windows.window("tidy")->size(), QSize(1240, 800));
    QVERIFY(windows.open("settings"));
    QVERIFY(windows.window("settings")->isVisible());
  }

  // The menu bar is built from the command list: menus, titles, shortcuts and enabled state in
  // order, and an item runs its command.
  void mainWindowMenusCarryTheCommands() {
    auto app = onboardedApp();
    AppWindows windows(*app);
    QQuickWindow* main = windows.showMain();
    QVERIFY(main);
    auto* menuBar = main->property("menuBar").value<QObject*>();
    QVERIFY(menuBar);
    // The menus are a QML list property, which C++ can read only through this wrapper.
    QQmlListReference menus(menuBar, "menus");
    QStringList seen;
    QObject* sortedAction = nullptr;
    for (qsizetype m = 0; m < menus.count(); ++m) {
      QObject* menu = menus.at(m);
      const QString title = menu->property("title").toString();
      const int count = menu->property("count").toInt();
      for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        // The menu is a QML type, so its method is called by name. The item stays null if the call
        // fails, which the next line allows for.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        auto* action = item ? item->property("action").value<QObject*>() : nullptr;
        if (!action) continue;  // a separator
        // The portable form spells a shortcut the same way on each platform and in each language,
        // so the expected text can be fixed.
        const QString shortcut =
            action->property("shortcut").value<QKeySequence>().toString(QKeySequence::PortableText);
        seen.append(QString("%1|%2|%3|%4")
                        .arg(title, action->property("text").toString(), shortcut,
                             action->property("enabled").toBool() ? "on" : "off"));
        if (action->property("text").toString() == "Sorted") sortedAction = action;
      }
    }
    const QStringList expected = {
        "Vessik|Settings…|Ctrl+,|on",     "Vessik|Replay setup||on",
        "Vessik|Check for Updates…||off", "Vessik|Quit Vessik|Ctrl+Q|on",
        "File|Sort a Folder…|Ctrl+O|on",  "File|Tidy a Folder…|Ctrl+Shift+O|on",
        "Window|Sorted|Ctrl+Shift+S|on",
    };
    QCOMPARE(seen, expected);
    QVERIFY(sortedAction);
    // Triggers the action as choosing the menu item would; the raise count shows that it reached
    // the command.
    QMetaObject::invokeMethod(sortedAction, "trigger");
    QCOMPARE(windows.raises("sorted"), 1);
  }

  void mainWindowShowsTheChosenScreen() {
    VessikApp app(parts());
    AppWindows windows(app);
    QQuickWindow* main = windows.showMain();
    QVERIFY(main);
    QVERIFY(main->minimumWidth() >= 1100 && main->minimumHeight() >= 760);
    // Looks up the loader and its item afresh on each call, because a change of screen replaces
    // the item. With nothing loaded it gives an empty name, so a comparison fails instead of a
    // null pointer being followed.
    auto shown = [&] {
      auto* loader = main->findChild<QQuickItem*>("screen");
      auto* item = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
      return item ? item->objectName() : QString();
    };
    QCOMPARE(shown(), QString("onboardingView"));
    app.onboarding().finish();
    QCOMPARE(shown(), QString("deskView"));
    app.run().setStage(Stage::plan);
    QCOMPARE(shown(), QString("runView"));
    // The run window itself, over the app's run.
    auto* desk = main->findChild<QQuickItem*>("runDeskView");
    QVERIFY(desk);
    // The same object, not a second run model, so what the window shows is the run the app is
    // carrying.
    QCOMPARE(desk->property("run").value<QObject*>(), &app.run());
    auto* rail = main->findChild<QQuickItem*>("rail");
    QVERIFY(rail);
    // The stage is still plan, and replaying setup must nevertheless bring onboarding back.
    windows.commands().trigger("replaySetup");
    QCOMPARE(shown(), QString("onboardingView"));
  }

  void theDeskBringsUpTheWindowsSortSheetAndHearsItClose() {
    VessikApp app(parts());
    AppWindows windows(app);
    QQuickWindow* main = windows.showMain();
    QVERIFY(main);
    app.onboarding().finish();
    // Looked up after finish(), which is what brings the desk's screen up.
    auto* view = main->findChild<QQuickItem*>("deskView");
    auto* popup = main->findChild<QObject*>("sortPopup");
    QVERIFY(view && popup);
    // Reads the sheet's state at each call, as it opens and closes several times below.
    const auto up = [&] { return popup->property("visible").toBool(); };
    QVERIFY(!up());
    // The folder panel's sort line raises the desk's flag; the window's one sheet comes up.
    view->setProperty("showFolderSort", true);
    QVERIFY(up());
    // Closing the sheet tells the desk's screen, which lowers the flag.
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    QVERIFY(!up());
    QVERIFY(!view->property("showFolderSort").toBool());
    // A plan made ready reaches both the desk's handler and the window's own.
    QSignalSpy wanted(&windows, &AppWindows::sortSheetWanted);
    // A callback on the process-wide sorter; the test checks that it is set and then calls it
    // directly, in place of making a real plan.
    QVERIFY(FolderSorter::shared().landed);
    FolderSorter::shared().landed();
    QCOMPARE(wanted.count(), 1);
    QVERIFY(up());
    QVERIFY(view->property("showFolderSort").toBool());
    // Closed again so that the sheet seen at the end must come from the second call.
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    // With the run window shown in place of the desk, the sheet still comes up.
    app.run().setStage(Stage::plan);
    FolderSorter::shared().landed();
    QCOMPARE(wanted.count(), 2);
    QVERIFY(up());
  }

  void runViewAsksWhereToSaveTheWorthALookList() {
    VessikApp app(parts());
    AppWindows windows(app);
    QQuickWindow* main = windows.showMain();
    QVERIFY(main);
    app.onboarding().finish();
    app.run().setStage(Stage::done);
    auto* save = main->findChild<QQuickItem*>("reviewListSaveDialog");
    QVERIFY(save);
    QObject* dialog = save->property("dialog").value<QObject*>();
    QVERIFY(dialog);
    QVERIFY(!dialog->property("visible").toBool());
    // With a finished run this opens the dialog and writes nothing yet; the list waits for an
    // answer.
    app.run().exportReviewList();
    QVERIFY(dialog->property("visible").toBool());
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QCOMPARE(dialog->property("currentFolder").toUrl().toLocalFile(), downloads);
    const QString file = dialog->property("selectedFile").toUrl().toLocalFile();
    // The middle of the proposed name is left unchecked, so the test fixes just its folder,
    // beginning and ending.
    QVERIFY2(file.startsWith(downloads + "/Worth a look - ") && file.endsWith(".txt"),
             qPrintable(file));
    // Cancelling writes nothing: a later answer has no list to save.
    QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
    QVERIFY(!dialog->property("visible").toBool());
    // Cancelling dropped the waiting list, so saving returns false even with a path that could be
    // written.
    QVERIFY(!app.run().saveReviewList(dir->filePath("list.txt")));
    QVERIFY(!QFile::exists(dir->filePath("list.txt")));
  }
};

// The XDG variables are set before the application object exists, so settings and data looked up
// through them land in a temporary folder and not in the user's own. That folder is declared first
// and is therefore removed last. A QApplication is needed because QMenu is a widget. The result of
// qExec becomes the exit status, which is zero when no test failed.
VESSIK_TEST_MAIN(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QApplication application(argc, argv);
  ShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
