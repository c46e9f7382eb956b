// The front desk screen's actions over a real desk model and recording links: the hand-off only
// while the run is idle, the phone, the folder tools' handlers, the sort sheet's close, the ways
// to the sorted library and the tidier, and the first look at a folder.

#include "Vessik/frontdesk/desk_screen.hpp"

#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "desk_fixture.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

// Links that record what the screen asked, with a run and a sorter whose state a test sets.
struct Recorder {
  // Read through the links at call time, so a test can flip it after the screen is built, as the
  // hand-off test does.
  bool idle = true;
  bool working = false;
  bool keepsOn = false;
  // The value chooseAndSort leaves in working: true plays a folder picked and its sort begun,
  // false a cancelled choice.
  bool workingAfterChoose = false;
  std::optional<PhoneGuest> phone;
  // One entry per logged call, in call order, so comparing the whole list also catches an extra or
  // misplaced call.
  std::vector<std::string> log;
  // These four start empty and hold whatever handlers the screen last installed; calling one plays
  // the sorter or the tidier reporting back.
  std::function<void(const std::string&)> open;
  std::function<void()> landed, pick, show;

  // The closures capture this recorder by pointer, so it must stay in place and outlive the
  // screen, which still uses the links to clear its handlers when it is destroyed.
  DeskScreen::Links links() {
    DeskScreen::Links l;
    l.runIdle = [this] { return idle; };
    l.checkInCard = [this](const MountedVolume& card, bool autopilot) {
      log.push_back("checkIn " + card.name + (autopilot ? " autopilot" : ""));
    };
    l.checkInPhone = [this](const std::string& name) { log.push_back("checkInPhone " + name); };
    l.phone = [this] { return phone; };
    l.sorterWorking = [this] { return working; };
    l.sorterKeepsOn = [this] { return keepsOn; };
    l.sorterToIdle = [this] { log.push_back("sorterToIdle"); };
    // Sets working before returning, so a screen that asks sorterWorking right after the choice
    // learns whether a sort began.
    l.chooseAndSort = [this] {
      log.push_back("chooseAndSort");
      working = workingAfterChoose;
    };
    l.sort = [this](const std::filesystem::path& folder) {
      log.push_back("sort " + folder.string());
    };
    l.installSorter = [this](auto o, auto l2, auto p) {
      open = o;
      landed = l2;
      pick = p;
    };
    l.installTidier = [this](auto s) { show = s; };
    // Logs before calling the handler, so "tidierShow" comes ahead of what the handler logs;
    // nothing more happens while no screen has installed one.
    l.tidierShow = [this] {
      log.push_back("tidierShow");
      if (show) show();
    };
    l.tidyCheckIn = [this](const std::filesystem::path& f) { log.push_back("tidy " + f.string()); };
    l.startRefining = [this](const std::filesystem::path& f) {
      log.push_back("refine " + f.string());
    };
    l.libraryOpen = [this](const std::string& path) { log.push_back("library " + path); };
    l.libraryShowAll = [this] { log.push_back("library all"); };
    l.openWindow = [this](const QString& id) { log.push_back("window " + id.toStdString()); };
    // Runs the work on the calling thread before returning, so no test waits for a worker; answers
    // posted to the event loop still need settle().
    l.background = [](std::function<void()> work) { work(); };
    return l;
  }
};

// Keeps each emission's flag in order, so one comparison checks both how often the sheet was shown
// or hidden and in what sequence.
std::vector<bool> shownSignals(const QSignalSpy& spy) {
  std::vector<bool> shown;
  for (const QList<QVariant>& args : spy) shown.push_back(args.at(0).toBool());
  return shown;
}

}  // namespace

// Each test declares the fixture and recorder before the screen; locals are destroyed in reverse,
// so the screen goes while the desk and the links' targets are still alive.
class DeskScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aCardIsHandedToTheRunOnlyWhileItIsIdle() {
    DeskFixture f;
    Recorder r;
    DeskScreen screen(*f.desk, r.links());
    f.mounts.mount("CARD", true);
    screen.appear();
    QVERIFY(f.desk->started());
    // Well past the opening's timed steps, so the card is a guest before its id is read.
    f.clock.advance(5);
    f.settle();
    QCOMPARE(f.desk->guests().size(), 1u);
    const std::string path = f.desk->guests().front().id();

    // The refused hand-off is dropped, not kept for later: the final log holds just the two calls
    // made once the run is idle again.
    r.idle = false;  // a second card during a carry
    f.desk->handOff(QString::fromStdString(path));
    QVERIFY(r.log.empty());
    r.idle = true;
    f.desk->handOff(QString::fromStdString(path));
    // Calls the hook the way the model does for an autopilot card; the screen's hook has replaced
    // the fixture's, so the hand-off lands in r.log.
    f.desk->onCheckIn(f.desk->guests().front().volume, true);
    QCOMPARE(r.log, (std::vector<std::string>{"checkIn CARD", "checkIn CARD autopilot"}));
  }

  void showingReadsThePhoneAndInstallsTheToolsHandlers() {
    DeskFixture f;
    Recorder r;
    r.phone = PhoneGuest{"Ana", true, std::nullopt};
    DeskScreen screen(*f.desk, r.links());
    QSignalSpy shown(&screen, &DeskScreen::folderSortShown);
    screen.appear();
    QCOMPARE(f.desk->phone(), r.phone);
    r.phone.reset();
    screen.syncPhone();
    QVERIFY(!f.desk->phone());

    QVERIFY(r.open && r.landed && r.pick && r.show);
    r.landed();  // a sort's result is ready: its sheet comes up
    // Also hides the sheet that landed() brought up, which is the false in the signals below.
    r.open("");  // a sort without roots opens the library with the empty path
    r.show();
    QCOMPARE(shownSignals(shown), (std::vector<bool>{true, false}));
    QCOMPARE(r.log, (std::vector<std::string>{"library ", "window sorted", "window tidy"}));

    // A second showing installs them again; going away leaves none behind.
    r.open = nullptr;
    screen.appear();
    QVERIFY(r.open);
    {
      // A second screen on the same desk and links takes over the handlers; its end clears them
      // and the desk's onCheckIn, though the first screen still lives.
      DeskScreen gone(*f.desk, r.links());
      gone.appear();
    }
    QVERIFY(!r.open && !r.landed && !r.pick && !r.show && !f.desk->onCheckIn);
  }

  void sortingAFolderShowsTheSortUnderWayElseAsksForOne_data() {
    QTest::addColumn<bool>("working");
    QTest::addColumn<bool>("workingAfterChoose");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("shown");
    // Nothing is chosen when a sort already runs, so the expected log is empty and
    // workingAfterChoose plays no part.
    QTest::newRow("under way") << true << true << "" << true;
    QTest::newRow("picked") << false << true << "chooseAndSort" << true;
    QTest::newRow("cancelled") << false << false << "chooseAndSort" << false;
  }
  void sortingAFolderShowsTheSortUnderWayElseAsksForOne() {
    QFETCH(bool, working);
    QFETCH(bool, workingAfterChoose);
    QFETCH(QString, log);
    QFETCH(bool, shown);
    DeskFixture f;
    Recorder r;
    r.working = working;
    r.workingAfterChoose = workingAfterChoose;
    DeskScreen screen(*f.desk, r.links());
    QSignalSpy spy(&screen, &DeskScreen::folderSortShown);
    screen.sortFolder();
    // Guards front(), which must not be called on the empty log of the "under way" row.
    QCOMPARE(QString::fromStdString(r.log.empty() ? "" : r.log.front()), log);
    QCOMPARE(spy.size(), shown ? 1 : 0);
  }

  void closingTheSortSheetKeepsASortUnderWayElseGoesIdle() {
    for (bool keepsOn : {true, false}) {
      DeskFixture f;
      Recorder r;
      r.keepsOn = keepsOn;
      DeskScreen screen(*f.desk, r.links());
      QSignalSpy spy(&screen, &DeskScreen::folderSortShown);
      screen.closeFolderSort();
      QCOMPARE(shownSignals(spy), std::vector<bool>{false});
      // The sheet hides in both cases; the single entry when the sorter does not keep on is the
      // call that sends it to idle.
      QCOMPARE(r.log.size(), keepsOn ? 0u : 1u);
    }
  }

  void theLookCardsChoicesAndTheRecentRowsReachTheirTools() {
    DeskFixture f;
    Recorder r;
    DeskScreen screen(*f.desk, r.links());
    QSignalSpy spy(&screen, &DeskScreen::folderSortShown);
    // Must come before openRecentTidy: "window tidy" is logged by the show handler that appear()
    // installs.
    screen.appear();
    screen.tidyLooked("/m/Photos");
    screen.sortLooked("/m/Photos");
    r.working = true;
    // Logs nothing but still brings up the sheet, hence two true signals for one "sort" entry.
    screen.sortLooked("/m/Other");  // a sort under way is left alone
    screen.openRecentTidy("/m/Tidied");
    screen.openRecentSort("/m/Trip");
    // An empty path here asks for the whole library, unlike the sorter's open handler, which
    // passes the empty path on to libraryOpen.
    screen.showSorted("");
    QCOMPARE(r.log, (std::vector<std::string>{"tidy /m/Photos", "sort /m/Photos", "tidierShow",
                                              "window tidy", "refine /m/Tidied", "library /m/Trip",
                                              "window sorted", "library all", "window sorted"}));
    QCOMPARE(shownSignals(spy), (std::vector<bool>{true, true}));
  }

  void aLookCountsTheFolderOffTheGuiThread() {
    DeskFixture f;
    Recorder r;
    DeskScreen::Links links = r.links();
    links.displayName = [](const std::filesystem::path&) { return std::string("Desktop"); };
    DeskScreen screen(*f.desk, links);
    QSignalSpy ready(&screen, &DeskScreen::lookReady);
    const std::filesystem::path folder = f.folders.path("Desktop");
    std::filesystem::create_directories(folder / "2021-03");
    // Overlaps with "2021-03": the month without its zero and the trailing words still read as
    // March 2021, so both folders count as overlapping.
    std::filesystem::create_directories(folder / "2021-3 Rome");
    std::ofstream(folder / "a.jpg") << "x";
    std::ofstream(folder / "2021-03" / "b.jpg") << "x";
    screen.lookAt(QString::fromStdString(folder.string()));
    f.settle();
    QCOMPARE(ready.size(), 1);
    const QVariantMap look = ready.at(0).at(0).toMap();
    QCOMPARE(look.value("name").toString(), QString("Desktop"));
    // Two files, a.jpg and 2021-03/b.jpg, so subfolders are counted too; only a.jpg lies at the
    // top, which gives the one loose file.
    QCOMPARE(look.value("files").toInt(), 2);
    QCOMPARE(look.value("folders").toInt(), 2);
    QCOMPARE(look.value("loose").toInt(), 1);
    QCOMPARE(look.value("overlapping").toInt(), 2);
    QCOMPARE(look.value("summary").toString(), QString("2 month folders overlap."));
    QCOMPARE(screen.pendingWork(), 0);
  }
};

// An application without a GUI is enough: settle() only needs the event loop, and openWindow
// merely logs.
QTEST_GUILESS_MAIN(DeskScreenTest)
#include "desk_screen_test.moc"
