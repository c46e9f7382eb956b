// The pill's floating window over a run model and fake screens: shown only in the background,
// placed at the top centre, one pill per inset, its geometry set only when its size changes; the
// pill's own sizes, expansion, close and tap; the Wayland path.

#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Vessik/run/run_model.hpp"
#include "Vessik/runwindow/notch_panel.hpp"
#include "Vessik/runwindow/screen_info.hpp"
#include "engine/core/log.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"
#include "run/fake_services.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "tests/Vessik/test_batch.hpp"

// Runs a NotchPanel over a real RunModel, with fake jobs, a manual clock and a screen list that
// the tests edit. A test calls make, then carry, then stamps the run or changes the screens, and
// reads the window's geometry, the pill's properties and the panel's counters. Changes to the
// model reach the panel through the event loop, which is why the helpers settle; a screen change
// is expected to take effect at once. The imports here pull in the static QML plugins.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

// Editing a field tells the panel nothing; the test has to call change() afterwards to announce
// it.
class FakeScreens : public ScreenInfo {
 public:
  // One screen of 1920 × 1080 whose usable area starts 30 below the top, with no inset.
  std::vector<NotchScreen> list = {{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 0}};
  int primaryIndex = 0;
  bool isActive = false;
  QString platform = "offscreen";

  std::vector<NotchScreen> screens() const override { return list; }
  // An empty list gives -1 whatever primaryIndex holds, so the index never points past the list.
  int primary() const override { return list.empty() ? -1 : primaryIndex; }
  bool active() const override { return isActive; }
  QString platformName() const override { return platform; }
  void change() { Q_EMIT changed(); }
};

ProgressEvent progressOf(std::int64_t done, std::int64_t total) {
  ProgressEvent progress;
  progress.bytesDone = done;
  progress.bytesTotal = total;
  return progress;
}

}  // namespace

class NotchPanelTest : public QObject {
  Q_OBJECT

  std::shared_ptr<FakeJobs> jobs;
  std::unique_ptr<ManualClock> clock;
  // The order of these members matters at destruction, which runs backwards: the panel refers to
  // the model, and the model holds a plain pointer to the clock.
  std::unique_ptr<RunModel> model;
  // Not owned: the panel owns the object, so this pointer is valid only while that panel lives.
  FakeScreens* screens = nullptr;
  std::unique_ptr<NotchPanel> panel;

  void make(const QString& platform = "offscreen") {
    // The old panel goes first because it refers to the model that is replaced below.
    panel.reset();
    jobs = std::make_shared<FakeJobs>();
    clock = std::make_unique<ManualClock>();
    RunModel::Services services;
    services.jobs = jobs;
    services.clock = clock.get();
    model = std::make_unique<RunModel>(services);
    auto fake = std::make_unique<FakeScreens>();
    fake->platform = platform;
    screens = fake.get();
    panel = std::make_unique<NotchPanel>(*model, std::move(fake));
    panel->start();
  }
  // A card carrying into two copies; notchChanged comes on the next turn of the event loop.
  void carry() {
    MountedVolume card;
    card.url = "/media/card";
    card.name = "CARD";
    model->set(RunModel::Field::card, &RunState::card, std::optional(card));
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"Red", "/media/red"}, {"Blue", "/media/blue"}});
    model->set(RunModel::Field::stage, &RunState::stage, Stage::carry);
    settle();
  }
  // Summary and stage are set in the same turn, so the panel meets the finished stage with its
  // verdict already there.
  void stamp(RunVerdict verdict) {
    RunSummary summary;
    summary.verdict = std::move(verdict);
    summary.media = 3;
    model->set(RunModel::Field::summary, &RunState::summary, std::optional(summary));
    model->set(RunModel::Field::stage, &RunState::stage, Stage::done);
    settle();
  }
  // The second round delivers what is still queued after the first.
  static void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

 private Q_SLOTS:
  void initTestCase() {
    vessik::app::test::failOnScriptErrors();
    ClockSingleton::instance()->setNow(0);
  }
  void cleanup() {
    panel.reset();
    model.reset();
    // The setting is shared by the whole process, so a row that turned it on must not pass it to
    // the next test.
    ReduceMotionSingleton::instance()->setOn(false);
  }

  void showsOnlyInTheBackgroundAtTheTopCentre() {
    make();
    QVERIFY(!panel->window());  // nothing to show yet: no window is made
    screens->isActive = true;
    carry();
    QVERIFY(!panel->window());  // the app is in front
    screens->isActive = false;
    screens->change();
    QQuickWindow* window = panel->window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // Centred: (1920 - 300) / 2 = 810, and 30 is the top of the usable area.
    QCOMPARE(window->geometry(), QRect(810, 30, 300, 52));
    const Qt::WindowFlags flags = window->flags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus})
      QVERIFY(flags.testFlag(flag));
    QCOMPARE(window->color(), QColor(Qt::transparent));
    QCOMPARE(panel->hostedInset(), 0.0);
    screens->isActive = true;
    screens->change();
    QVERIFY(!window->isVisible());
    QCOMPARE(panel->window(), window);  // kept, only hidden
  }

  void aThousandProgressEventsMakeNoNewPillAndSetNoGeometry() {
    make();
    carry();
    QCOMPARE(panel->pillsMade(), 1);
    QCOMPARE(panel->geometrySets(), 1);
    for (int i = 1; i <= 1000; ++i) {
      model->set(RunModel::Field::progress, &RunState::progress,
                 std::optional(progressOf(i, 1000)));
      // Settling inside the loop lets each progress value reach the pill by itself instead of
      // merging a thousand into one notice.
      settle();
    }
    // Shows that the updates did arrive, 1000 of 1000, so the unchanged counters below mean
    // something.
    QCOMPARE(panel->pill()->property("fraction").toDouble(), 1.0);
    QCOMPARE(panel->pillsMade(), 1);
    QCOMPARE(panel->geometrySets(), 1);
    // A stamp is 380 × 92, also once the pill inside has shrunk back.
    stamp(RunVerdict::clearCard(2));
    QCOMPARE(panel->window()->geometry(), QRect(770, 30, 380, 92));
    QCOMPARE(panel->geometrySets(), 2);
  }

  void aNewInsetRebuildsThePillAndScreensMoveIt() {
    make();
    carry();
    QCOMPARE(panel->pillsMade(), 1);
    // A notched screen joins: the pill moves there, under its notch, rebuilt for the inset.
    screens->list.push_back({{1920, 0, 1512, 982}, {1920, 38, 1512, 944}, 38});
    screens->change();
    // x is 1920 + (1512 - 300) / 2 = 2526. With an inset the window starts at the screen's very
    // top and grows by it: 52 + 38 = 90.
    QCOMPARE(panel->window()->geometry(), QRect(2526, 0, 300, 90));
    QCOMPARE(panel->hostedInset(), 38.0);
    QCOMPARE(panel->pillsMade(), 2);
    QCOMPARE(panel->pill()->property("topInset").toDouble(), 38.0);
    // It goes away again: back on the plain screen, rebuilt once more.
    screens->list.pop_back();
    screens->change();
    QCOMPARE(panel->window()->geometry(), QRect(810, 30, 300, 52));
    QCOMPARE(panel->pillsMade(), 3);
    // No screen at all: hidden.
    screens->list.clear();
    screens->change();
    QVERIFY(!panel->window()->isVisible());
  }

  void closingHidesThePillUntilTheStepMovesOn() {
    make();
    carry();
    auto* close = panel->pill()->findChild<QQuickItem*>("closeButton");
    QVERIFY(close);
    QVERIFY(QMetaObject::invokeMethod(close, "hide"));
    settle();
    // The model remembers the step that was closed, not just that the pill was closed. Once the
    // run is done the step differs, so the pill shows again.
    QCOMPARE(model->state().notchClosedStep, std::optional<std::string>("carrying"));
    QVERIFY(!panel->window()->isVisible());
    QCOMPARE(panel->opens(), 0);  // closing is no tap
    stamp(RunVerdict::partial(1, 2));
    QVERIFY(panel->window()->isVisible());
    // A tap anywhere else opens the app.
    QVERIFY(QMetaObject::invokeMethod(panel->pill(), "open"));
    QCOMPARE(panel->opens(), 1);
  }

  void aStampExpandsForFourSecondsAlsoWithoutMotion_data() {
    QTest::addColumn<bool>("reduce");
    QTest::newRow("motion") << false;
    QTest::newRow("reduce motion") << true;
  }
  void aStampExpandsForFourSecondsAlsoWithoutMotion() {
    QFETCH(bool, reduce);
    ReduceMotionSingleton::instance()->setOn(reduce);
    ClockSingleton* kit = ClockSingleton::instance();
    // Set before the stamp, so the four seconds run from 100 to 104: still tall at 103.9, no
    // longer at 104.
    kit->setNow(100);
    make();
    carry();
    QQuickItem* pill = panel->pill();
    QVERIFY(!pill->property("tall").toBool());
    stamp(RunVerdict::clearCard(2));
    QVERIFY(pill->property("tall").toBool());
    kit->setNow(101);
    // With motion the width may still be growing after one second, so it is checked here only
    // without it; by 103.9 both rows must have reached 380.
    if (reduce) QCOMPARE(pill->width(), 380.0);  // at once, without animation
    kit->setNow(103.9);
    QVERIFY(pill->property("tall").toBool());
    QCOMPARE(pill->width(), 380.0);
    kit->setNow(104);
    QVERIFY(!pill->property("tall").toBool());
    kit->setNow(106);
    QCOMPARE(pill->width(), 300.0);
    QCOMPARE(panel->window()->width(), 380);  // the window keeps the stamp's size
  }

  void onWaylandNoWindowIsMadeAndOneLineSaysSo() {
    std::vector<std::string> lines;
    // Installed before make, since the panel is already started in there and may write its line
    // then.
    setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    make("wayland-egl");
    carry();
    // A second start and an update must not repeat the line.
    panel->start();
    panel->update();
    // Cleared before the checks: a failing one returns at once and would leave the sink writing to
    // a vector that is gone.
    setLogSink({});
    QVERIFY(!panel->makesWindows());
    QVERIFY(!panel->window());
    QCOMPARE(lines.size(), 1u);
    QVERIFY(lines[0].find("Wayland") != std::string::npos);
  }
};

// The application object is made before the test and so outlives it, along with any window the
// test still holds.
VESSIK_TEST_MAIN(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  NotchPanelTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "notch_panel_tests.moc"
