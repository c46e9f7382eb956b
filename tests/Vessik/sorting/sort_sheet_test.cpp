// The sort sheet drawn by vessik-snapshot over a stand-in sorter: every scene in both
// appearances, the body and buttons by state, its keys, the plan rows' renames and the split
// question's answers.
#include <QtQml/qqmlextensionplugin.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "../snapshot_run.hpp"
#include "Vessik/look/qml/appearance.hpp"
#include "app_test.hpp"
#include "support/program_path.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "tests/Vessik/test_batch.hpp"

// Draws the sorting sheet and its parts from JSON fixtures and checks what a user would see, hear
// and trigger. Most tests run the snapshot program as a separate process and read its exit code
// and printed lines: the size first, "a11y: " lines for accessible names, and "call: " lines for
// what the sorter was asked to do. The cross-fade test instead loads the sheet in this process,
// because it has to look at the state right after a change. The plugins imported here make the QML
// modules available to it.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SortingPlugin)

namespace {

using vessik::app::test::runSnapshot;
using vessik::app::test::SnapshotRun;

// The fixture may be a path or the JSON text itself. Time is fixed at 100 so that flights and
// fades come out the same on each run. The picture goes into a temporary folder that vanishes on
// return; callers judge only the exit code and the printed lines. Key presses and the like go in
// extra, after the fixed options.
SnapshotRun draw(const QString& scene, const QString& fixture, const QStringList& extra = {},
                 const QString& appearance = "light") {
  QTemporaryDir dir;
  return runSnapshot(QStringList{"--scene", scene, "--fixture", fixture, "--appearance", appearance,
                                 "--accessible", "--calls", "--time", "100", "--out",
                                 dir.filePath("out.png"), "--check-layout"} +
                     extra);
}

// Resolved from the place of the test program, so the tests don't depend on the working directory.
QString fixture(const QString& name) {
  return QString(vessik::build_tree::besideProgram(VESSIK_SORT_FIXTURES)) + "/" + name;
}

/// The sheet fixture's sorter alone, as the card scenes take it, with extra keys of the scene.
QString sorterOf(const QString& name, QJsonObject extra = {}) {
  // An unreadable file gives an empty string instead of failing here, so the mistake shows up in
  // the drawing that uses it. A "sorter" key already in extra would be replaced by the one from
  // the file.
  QFile file(fixture(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  extra["sorter"] = QJsonDocument::fromJson(file.readAll()).object().value("sorter");
  return QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact));
}

// Keeps the order and the repeats, so comparing with a list also catches an extra call or a wrong
// order.
QStringList callsOf(const SnapshotRun& drawn) {
  QStringList calls;
  for (const QString& line : drawn.lines())
    if (line.startsWith("call: ")) calls << line;
  return calls;
}

bool hasLineStarting(const SnapshotRun& drawn, const QString& start) {
  for (const QString& line : drawn.lines())
    if (line.startsWith(start)) return true;
  return false;
}

}  // namespace

class SortSheetTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this before the other slots, so a script error counts as a failure in each of
  // them.
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  void everySceneDrawsInBothAppearances() {
    // The width is part of the expectation: the states that show a plan, a question or a saving
    // problem use the wide sheet of 1080, the others 720.
    struct Sheet {
      QString fixture;
      int width;
    } sheets[] = {{"finding.json", 720},  {"looking.json", 720},   {"stopping.json", 720},
                  {"naming.json", 720},   {"planning.json", 1080}, {"question.json", 1080},
                  {"problem.json", 1080}, {"stopped.json", 720},   {"failed.json", 720},
                  {"idle.json", 720}};
    for (const char* appearance : {"light", "dark"}) {
      for (const Sheet& sheet : sheets) {
        const SnapshotRun drawn = draw("sort-sheet", fixture(sheet.fixture), {}, appearance);
        QVERIFY2(drawn.exitCode == 0, qPrintable(sheet.fixture + ": " + drawn.err));
        // Only the width is compared, as in "size 720x"; the height follows the content and is
        // left open.
        QVERIFY2(drawn.lines().value(0).startsWith(QString("size %1x").arg(sheet.width)),
                 qPrintable(sheet.fixture + ": " + drawn.lines().value(0)));
      }
      QCOMPARE(draw("plan-card", sorterOf("planning.json"), {}, appearance).exitCode, 0);
      // This row has no count, and the hub below gets an empty object: missing fields must still
      // draw.
      QCOMPARE(draw("plan-row", R"({"row":{"id":"other","name":"Other","source":"files"}})", {},
                    appearance)
                   .exitCode,
               0);
      QCOMPARE(draw("split-card", sorterOf("question.json"), {}, appearance).exitCode, 0);
      QCOMPARE(draw("hub", fixture("hub.json"), {}, appearance).exitCode, 0);
      QCOMPARE(draw("hub", "{}", {}, appearance).exitCode, 0);
      QCOMPARE(draw("hub-view", R"({"caption":"Ready to sort","total":9,"folder":"Trip"})", {},
                    appearance)
                   .exitCode,
               0);
    }
  }

  // Lines in present must match whole. Lines in absent match as a beginning, so "a11y: Make" rules
  // out that button with any number. A trailing line break in absent asks for a whole line
  // instead: "a11y: Stopping…" also begins with "a11y: Stop", so the plain beginning would fail
  // there. The percentage follows from the fixture's counts: 640 of 1204 is 53 percent.
  void bodyAndButtonsFollowTheState() {
    struct Case {
      QString fixture;
      QStringList present, absent;
    } cases[] = {
        {"finding.json",
         {"a11y: Finding the photos and clips in Summer 2025", "a11y: Working", "a11y: Stop",
          "a11y: Keep working"},
         {"a11y: Done"}},
        {"looking.json",
         {"a11y: Looking inside Summer 2025 · 640 of 1204", "a11y: 53 percent",
          "a11y: It keeps going if you close this. You'll find it on the Front Desk. 1 is only in "
          "iCloud, so Vessik left it alone."},
         {}},
        {"stopping.json",
         {"a11y: Stopping · grouping what Vessik looked at", "a11y: Stopping…",
          "a11y: Then you'll see how the files Vessik looked at would be grouped."},
         {"a11y: Keep working", "a11y: Stop\n"}},
        {"naming.json", {"a11y: Naming the trips and groups", "a11y: 100 percent"}, {}},
        {"planning.json",
         {"a11y: Ready to sort. Lisbon, Portugal, 412; Porto, Portugal, 180; June 2025, 96; Drone "
          "footage, 40; Jan 2 to Jan 9, Alpine ski week in the mountains, 64; Other, 12; more "
          "rows, 30",
          "a11y: 700 photos and clips in Summer 2025 go "
          "into 4 collections.",
          "a11y: You stopped at 700 of 1204. Sort Summer 2025 again later and Vessik carries on "
          "with the rest.",
          "a11y: Nothing moves. Nothing is saved until you say so. 3 are only in iCloud, so "
          "Vessik left them alone.",
          "a11y: Lisbon", "a11y: Vessik's guess", "a11y: Your name", "a11y: Not now",
          "a11y: Make 4 collections"},
         {"a11y: Stop", "a11y: ONE QUESTION FIRST"}},
        {"question.json",
         {"a11y: ONE QUESTION FIRST",
          "a11y: Almost all of Summer 2025 is June 2025 (12480 files). How should Vessik split "
          "it?",
          "a11y: Split into 14 months", "a11y: Keep as one row", "a11y: Not now"},
         {"a11y: Make", "a11y: Split into 1 years", "a11y: Lisbon"}},
        {"problem.json", {"a11y: I couldn't save the collections: the disk is full."}, {}},
        {"stopped.json",
         {"a11y: Stopped before Vessik looked inside Summer 2025. Nothing was saved.",
          "a11y: Done"},
         {"a11y: Stop\n"}},
        {"failed.json",
         {"a11y: There are no photos or clips in Summer 2025.", "a11y: Done"},
         {"a11y: Stop"}},
        {"idle.json",
         {"a11y: Done",
          "a11y: Vessik looks inside each photo and clip on this computer and "
          "groups them by what's in them. Nothing in the folder moves."},
         {"a11y: Stop", "a11y: Keep working", "a11y: VESSIK"}},
    };
    for (const Case& c : cases) {
      const SnapshotRun drawn = draw("sort-sheet", fixture(c.fixture));
      // Checked before the lines, so a failed run reports its own error output instead of a list
      // of missing texts.
      QVERIFY2(drawn.exitCode == 0, qPrintable(c.fixture + ": " + drawn.err));
      for (const QString& line : c.present)
        QVERIFY2(drawn.lines().contains(line),
                 qPrintable(c.fixture + ": " + line + "\n" + drawn.lines().join('\n')));
      // The marker is cut off again before comparing, since the printed lines carry no line break.
      for (const QString& line : c.absent)
        QVERIFY2(line.endsWith('\n') ? !drawn.lines().contains(line.chopped(1))
                                     : !hasLineStarting(drawn, line),
                 qPrintable(c.fixture + ": " + line));
    }
  }

  void theBodyCrossFadesWhileTheSheetWidensToThePlan() {
    const auto sorterOfFile = [](const QString& name) {
      QFile file(fixture(name));
      if (!file.open(QIODevice::ReadOnly)) return QVariantMap();
      return QJsonDocument::fromJson(file.readAll())
          .object()
          .value("sorter")
          .toObject()
          .toVariantMap();
    };
    for (const bool reduced : {false, true}) {
      // The first state is shown at once; only the change to the plan is watched.
      vessik::app::ReduceMotionSingleton::instance()->setOn(true);
      // Made anew for both passes, so the second starts from the working state and not from the
      // plan left by the first. The engine is declared first and so outlives the component and the
      // objects made with it.
      QQmlEngine engine;
      engine.addImportPath("qrc:/qt/qml");
      QQmlComponent component(&engine);
      component.setData(
          "import QtQuick\nimport Vessik.Sorting\nItem {\n"
          "  property alias sorter: fake\n"
          "  FakeHubBoard { id: board }\n"
          "  FakeFolderSorter { id: fake; hub: board }\n"
          "  FolderSortSheet { objectName: \"sheet\"; sorter: fake;"
          " width: implicitWidth; height: implicitHeight }\n}",
          QUrl("qrc:/cross_fade_test.qml"));
      std::unique_ptr<QObject> root(component.create());
      QVERIFY2(root, qPrintable(component.errorString()));
      QObject* sorter = root->property("sorter").value<QObject*>();
      sorter->setProperty("fixture", sorterOfFile("looking.json"));
      QQuickWindow window;
      auto* item = qobject_cast<QQuickItem*>(root.get());
      // This sets only the visual parent; root keeps ownership. The window is declared after root
      // and goes first.
      item->setParentItem(window.contentItem());
      window.resize(1100, 800);
      window.show();
      QCoreApplication::processEvents();
      auto* sheet = item->findChild<QQuickItem*>("sheet");
      auto* working = sheet->findChild<QQuickItem*>("working");
      auto* plan = sheet->findChild<QQuickItem*>("plan");
      QVERIFY(working->isVisible() && !plan->isVisible());
      // Set only after the first state is in place, so the pass with motion animates one change
      // only.
      vessik::app::ReduceMotionSingleton::instance()->setOn(reduced);

      // No events are processed between this change and the checks below, so no animation step has
      // run and the starting values can be compared exactly.
      sorter->setProperty("fixture", sorterOfFile("planning.json"));
      if (reduced) {
        // Without motion the plan replaces the board at once.
        QVERIFY(!working->isVisible());
        QCOMPARE(plan->opacity(), 1.0);
      } else {
        // Right after the change the board is still there, setting out to fade while the plan
        // comes in from nothing and the sheet is still narrower than the plan's width.
        QVERIFY(working->isVisible());
        QCOMPARE(working->opacity(), 1.0);
        QCOMPARE(plan->opacity(), 0.0);
        // 1080 is the plan's full width; the sheet sets out from the narrower one and must not
        // jump there.
        QVERIFY(sheet->width() < 1080);
      }
    }
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    vessik::app::ReduceMotionSingleton::instance()->setOn(false);
  }

  // The list of calls must match exactly, so an empty list means that the key did nothing at all.
  // Return takes the main button, which for the question is the split by months. The idle case
  // sends both Return and Escape and expects a single close().
  void keysAndButtonsCallTheSorter() {
    struct Case {
      QString fixture;
      QStringList actions;
      QStringList calls;
    } cases[] = {
        {"looking.json", {"--key", "Escape"}, {"call: close()"}},
        {"looking.json", {"--press", "Stop"}, {"call: stop()"}},
        // While stopping there is no closing button, so Escape does nothing.
        {"stopping.json", {"--key", "Escape"}, {}},
        {"planning.json", {"--key", "Return"}, {"call: save()"}},
        {"planning.json", {"--key", "Escape"}, {"call: close()"}},
        {"question.json", {"--key", "Return"}, {"call: answerSplit(\"month\")"}},
        {"question.json", {"--press", "Keep as one row"}, {"call: answerSplit(null)"}},
        {"idle.json", {"--key", "Return", "--key", "Escape"}, {"call: close()"}},
    };
    for (const Case& c : cases) {
      const SnapshotRun drawn = draw("sort-sheet", fixture(c.fixture), c.actions);
      QVERIFY2(drawn.exitCode == 0, qPrintable(c.fixture + ": " + drawn.err));
      QCOMPARE(callsOf(drawn), c.calls);
    }
  }

  // On the plan Return otherwise means save(), so the field has to keep the key to itself. If it
  // passed the key on, a second call would follow the rename and the comparison would fail. Ctrl+A
  // selects the old name first, so the typed text replaces it instead of adding to it.
  void returnInANameFieldRenamesAndNeverMakesTheCollections() {
    // The sheet with editable rows: Return commits the row and stops there.
    const SnapshotRun drawn =
        draw("sort-sheet", sorterOf("planning.json", {{"drawsScrollContent", false}}),
             {"--focus", "Name", "--key", "Ctrl+A", "--type", "Porto", "--key", "Return"});
    QVERIFY2(drawn.exitCode == 0, qPrintable(drawn.err));
    QCOMPARE(callsOf(drawn), QStringList{"call: rename(\"trip-2025-03-03\", \"Porto\")"});
    // Leaving the field for the next control commits too.
    const SnapshotRun left =
        draw("sort-sheet", sorterOf("planning.json", {{"drawsScrollContent", false}}),
             {"--focus", "Name", "--key", "Ctrl+A", "--type", "Porto", "--key", "Tab"});
    QCOMPARE(callsOf(left), QStringList{"call: rename(\"trip-2025-03-03\", \"Porto\")"});
  }

  // The row is called "Lisbon, Mar 3 to Mar 9", yet typing "Lisbon" sends nothing: the place
  // without its dates counts as the name it already has. Blank or empty text is dropped too, so a
  // row can't lose its name this way.
  void rowsSendOnlyANewNameAndTheCatchAllIsPlainText() {
    const QString trip = R"({"row":{"id":"trip-2025-03-03","name":"Lisbon, Mar 3 to Mar 9",)"
                         R"("source":"guess","count":2345}})";
    struct Case {
      QStringList actions;
      QStringList calls;
    } cases[] = {
        {{"--focus", "Name", "--key", "Ctrl+A", "--type", "Porto", "--key", "Return"},
         {"call: rename(\"trip-2025-03-03\", \"Porto\")"}},
        // The same name, blanks only, or nothing: nothing is sent.
        {{"--focus", "Name", "--key", "Ctrl+A", "--type", "Lisbon", "--key", "Return"}, {}},
        {{"--focus", "Name", "--key", "Ctrl+A", "--type", "   ", "--key", "Return"}, {}},
        {{"--focus", "Name", "--key", "Ctrl+A", "--key", "Backspace", "--key", "Return"}, {}},
    };
    for (const Case& c : cases) {
      const SnapshotRun drawn = draw("plan-row", trip, c.actions);
      QVERIFY2(drawn.exitCode == 0, qPrintable(drawn.err));
      // The cases that expect nothing pass only if Return sends no call whatever, not even one
      // with the old name.
      QCOMPARE(callsOf(drawn), c.calls);
    }
    const SnapshotRun shown = draw("plan-row", trip);
    QVERIFY(shown.lines().contains("a11y: Name"));
    // The count is spoken as plain digits, without a separator for thousands.
    QVERIFY(shown.lines().contains("a11y: 2345"));
    QVERIFY(shown.lines().contains("a11y: Vessik's guess"));

    // Here the failure is the expected result: the program can't focus a field that isn't there.
    // The next run leaves the focus out, so that the row's texts can be read from a drawing that
    // succeeds.
    const SnapshotRun other =
        draw("plan-row", R"({"row":{"id":"other","name":"Other","source":"files","count":3}})",
             {"--focus", "Name"});
    QVERIFY(other.exitCode != 0);  // no name field to focus
    const SnapshotRun plain =
        draw("plan-row", R"({"row":{"id":"other","name":"Other","source":"files","count":3}})");
    QVERIFY(plain.lines().contains("a11y: Other"));
    QVERIFY(plain.lines().contains("a11y: From the files"));
  }

  // The question fixture offers 14 months, but splitting it by year would give a single group and
  // settle nothing, so that choice is left out.
  void theSplitCardOffersYearsOnlyOverTwoYearsOrMore() {
    const SnapshotRun oneYear = draw("split-card", sorterOf("question.json"));
    QVERIFY(!hasLineStarting(oneYear, "a11y: Split into 1 years"));
    QVERIFY(oneYear.lines().contains("a11y: Keep as one row"));
    // Years and months are given directly here: 3 years is enough for both buttons to appear.
    const SnapshotRun years = draw(
        "split-card",
        R"({"sorter":{"state":"planning","folder":"/p/Trip","question":{"id":"x","name":"All",)"
        R"("files":12480,"months":30,"years":3}}})",
        {"--press", "Split into 3 years", "--press", "Split into 30 months"});
    QVERIFY(years.lines().contains("a11y: Split into 3 years"));
    QVERIFY(years.lines().contains("a11y: Split into 30 months"));
    // Both buttons are pressed in one run, so this also checks that each sends its own word and
    // that the calls come in the order of the presses.
    QCOMPARE(callsOf(years),
             (QStringList{"call: answerSplit(\"year\")", "call: answerSplit(\"month\")"}));
  }

  // A screen reader gets one sentence for the whole board: the caption, then each name with its
  // count, parted by semicolons. Without a board the caption still ends in a full stop and a
  // blank, and the view keeps its size of 720 by 340.
  void theBoardIsOneElementNamedByItsCaptionAndDestinations() {
    const SnapshotRun board =
        draw("hub-view", R"({"caption":"Ready to sort","board":{"destinations":[)"
                         R"({"id":"a","name":"Lisbon","count":3,"slot":0},)"
                         R"({"id":"b","name":"Porto","count":1200,"slot":1}]}})");
    QVERIFY(board.lines().contains("a11y: Ready to sort. Lisbon, 3; Porto, 1200"));
    const SnapshotRun empty = draw("hub-view", R"({"caption":"Ready to sort"})");
    QVERIFY(empty.lines().contains("a11y: Ready to sort. "));
    QCOMPARE(empty.lines().value(0), QString("size 720x340"));
  }
};

// A GUI application: one test draws the sheet in this process.
VESSIK_TEST_MAIN(int argc, char** argv) {
  // The settings and data folders are redirected before the application object exists, so nothing
  // reads or writes the user's own. Processes started by the tests inherit these variables. The
  // folder is declared first and is therefore removed last, after the application is gone.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QGuiApplication app(argc, argv);
  SortSheetTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "sort_sheet_test.moc"
