// The fake run against the run model's names, and the run window's snapshot scenes through
// vessik-snapshot: their fixtures, the keys and presses after the first frame, and what the
// views called on the run.

#include <QtQml/qqmlextensionplugin.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "../snapshot_run.hpp"
#include "Vessik/run/run_model.hpp"
#include "qml/clock.hpp"
#include "tests/Vessik/script_error_failures.hpp"

// Runs the snapshot tool on small JSON fixtures and checks its exit code, printed lines and error
// text, and checks the fake run model and the desk view inside this process. A scene test writes
// its fixture into one shared temporary folder, passes the scene name, appearance, picture path
// and any presses or keys as arguments, and compares what comes back. Fixtures stand in for the
// run's state, and printed "call:" and "set:" lines show what the views asked of it. The imports
// below link the static QML modules in, because the in-process tests load them by name through
// qrc.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)

namespace {

using vessik::app::test::finishSnapshot;
using vessik::app::test::runSnapshot;
using vessik::app::test::SnapshotRun;
using vessik::app::test::startSnapshot;

// Every run here checks the layout too.
SnapshotRun tool(const QStringList& arguments) {
  // The flag is appended here so that callers can't forget it, and it lands after their arguments.
  // The time limit is the same one the target text test passes to finishSnapshot.
  return runSnapshot(arguments + QStringList{"--check-layout"}, 120'000);
}

// Made on first use and kept until the program exits, when QTemporaryDir deletes the folder with
// its fixtures and pictures. All scene runs share it, so file names must tell runs apart wherever
// that matters.
QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// The fixture file is named by scene alone, the picture by scene and appearance: "carry" in "dark"
// gives carry.json and carry-dark.png. A later run of the same scene therefore overwrites the
// fixture, which works because a run has ended before the next call writes.
SnapshotRun scene(const QString& name, const QString& fixture, const QStringList& more = {},
                  const QString& appearance = "light") {
  const QString path = folder().filePath(name + ".json");
  // Truncate matters because a shorter fixture written over a longer one of the same scene would
  // otherwise leave old bytes at its end. The file is closed before the tool starts, so the
  // buffered text is on disk when the other process reads it.
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(fixture.toUtf8());
  file.close();
  // The caller's extra arguments come last and in the order given. Presses and keys are a
  // sequence, so that order is part of what a test states.
  return tool(QStringList{"--scene", name, "--fixture", path, "--appearance", appearance, "--out",
                          folder().filePath(name + "-" + appearance + ".png")} +
              more);
}

// A carry on two copies; copy 1 still waits for its drive, so only copy 2 has checked files.
const char* const carryRun = R"({"run": {
  "stage": "carry", "copyCount": 2, "control": true,
  "checked": {"2": 9},
  "destinations": [{"copy": 1, "label": "Blue", "url": "/media/me/Blue"},
                   {"copy": 2, "label": "Red", "url": "/media/me/Red"}],
  "copyTile": {
    "1": {"label": "Blue", "meta": "Waiting for the drive", "tone": "warn", "progress": 0,
          "note": "Not plugged in", "count": "0 / 40", "dashed": true},
    "2": {"label": "Red", "meta": "1.2 TB free", "tone": "live", "progress": 0.25,
          "note": "Copying", "count": "9 / 40", "dashed": false}},
  "carryStatus": "84 MB/s checked · 3 min left",
  "deskTitle": "Carrying 40 clips.", "deskDetail": "Red first; Blue when it is back."
}})";

// A clear card run, done, with one folder and one flag.
const char* const handBackRun = R"({"run": {
  "stage": "done", "card": {"url": "/media/me/CARD", "name": "CARD"},
  "summary": {"jobId": "j1", "media": 12, "bytes": 900000000, "verifiedCopies": [1],
              "cardUntouched": true, "verdict": {"clearCard": {"copies": 1}}},
  "destinations": [{"copy": 1, "label": "Blue", "url": "/media/me/Blue"}],
  "filedFolders": [{"folder": "2024/05", "files": 12, "newCount": 12}],
  "reviewFlags": [{"path": "/media/me/Blue/2024/05/C1.MP4", "reason": "black",
                   "detail": "brightness 0.01"}],
  "shareVessikOffered": true
}})";

// A plan waiting for the go, with one copy on Blue and Red on offer for a second.
const char* const planRun = R"({"run": {
  "stage": "plan", "copyCount": 1,
  "report": {"media": 40},
  "planSummary": "40 new clips", "whereLine": ["Blue", "/media/me/Blue"],
  "namesLine": ["Original names", "GX010042.MP4"], "cameraProfile": {"name": "Hero"},
  "goQuestion": {"kind": "go", "question": "Carry?", "why": "", "items": [],
                 "options": [{"label": "Carry 40 clips", "action": "carry"}]},
  "targets": [{"label": "Blue", "url": "/media/me/Blue", "volumeUUID": "U-Blue",
               "volumeName": "Blue", "relative": ""}],
  "copyChoices": [{"label": "Blue", "url": "/media/me/Blue/", "volumeUUID": "U-Blue",
                   "volumeName": "Blue", "relative": ""},
                  {"label": "Red", "url": "/media/me/Red", "volumeUUID": "U-Red",
                   "volumeName": "Red", "relative": ""}],
  "secondCopyChoices": [{"label": "Red", "url": "/media/me/Red", "volumeUUID": "U-Red",
                         "volumeName": "Red", "relative": ""}],
  "volumes": [{"url": "/media/me/Red", "name": "Red", "uuid": "U-Red", "freeBytes": 20000000000}]
}})";

// The three options fix the numbers in the key test: Return chooses index 0, Ctrl+3 index 2, and
// Ctrl+4 points past the end. Removing or adding an option changes what those rows mean.
const char* const questionCard = R"({
  "question": {"kind": "clock", "question": "The clock was not set.", "why": "",
               "items": [], "options": [{"label": "File with the rest", "action": "clockWithRest"},
                                        {"label": "File today", "action": "clockToday"},
                                        {"label": "Keep", "action": "clockKeep"}]}})";

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot with the same name without that ending, which then runs once per
// row and reads the columns with QFETCH; column names and types must match in both.
class RunWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this once before the first test, so it has taken effect before either in-process
  // engine loads any QML.
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  // The check goes one way: a name on the fake must exist on the run model, while a name the fake
  // lacks is not reported. Names alone are compared, so a differing type or parameter list passes.
  void everyNameOfTheFakeIsTheRunModels() {
    // QtQml's models module ships inside the Qt Quick libraries this keeps loaded.
    QQuickItem keepsQuick;
    // Declared before the component and the object it creates, so it is destroyed after them; the
    // QML object must not outlive its engine.
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData("import Vessik.RunFake\nFakeRunModel {}", QUrl());
    std::unique_ptr<QObject> fake(component.create());
    QVERIFY2(fake, qPrintable(component.errorString()));
    // The fake's own bookkeeping.
    const QStringList own = {"calls", "results", "control", "quiet",
                             "log",   "call",    "own",     "written"};
    // The static meta object is enough to look names up, so no run model has to be built.
    const QMetaObject& model = vessik::app::RunModel::staticMetaObject;
    const QMetaObject* meta = fake->metaObject();
    QStringList missing;
    int checked = 0;
    // Starting at QObject's own count skips inherited entries such as objectName, which would
    // match trivially and inflate the count checked below.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
      const QString name = QString::fromLatin1(meta->property(i).name());
      if (own.contains(name)) continue;
      ++checked;
      if (model.indexOfProperty(meta->property(i).name()) < 0) missing << name;
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      const QString name = QString::fromLatin1(method.name());
      // Signals are left out because QML adds a change signal for each property the fake declares,
      // and those properties have already been compared by name.
      if (method.methodType() == QMetaMethod::Signal || own.contains(name)) continue;
      if (method.access() == QMetaMethod::Private) continue;
      ++checked;
      bool found = false;
      // Looks through the model's methods by bare name, since indexOfMethod would need the full
      // signature, and untyped QML functions take QVariant where a C++ method may take something
      // else. The model's signals and inherited methods count as matches too.
      for (int j = 0; j < model.methodCount(); ++j)
        found = found || QString::fromLatin1(model.method(j).name()) == name;
      if (!found) missing << name + "()";
    }
    // Guards against an empty success. If the fake loaded with few members, or the loops skipped
    // too much, the list of missing names would be empty without having proved anything.
    QVERIFY(checked > 50);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
  }

  // The run model announces its words anew after any change of its state; words that read the
  // same must leave the window's scene alone, so nothing is drawn again.
  void wordsThatReadTheSameDrawNothing() {
    vessik::app::ClockSingleton::instance()->setNow(0);
    // With a render control the window is not shown on screen and draws when the test tells it to.
    // The control's signals then reveal whether the scene has asked for another frame, which is
    // what this test counts.
    QQuickRenderControl control;
    QQuickWindow window(&control);
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    // In the QML below, announce() sends values through JSON and back, so they arrive as new
    // objects with equal content. A view that compares by identity, or rebuilds on every change
    // signal, would be caught. The tiles come through results rather than a property, and their
    // numbers agree: 12 of 48 is the progress of 0.25. Only the status line varies between calls.
    component.setData(R"(
import QtQuick
import Vessik.RunWindow
import Vessik.RunFake
Item {
    width: 1280
    height: 800
    property alias run: fake
    // Every word and derived value again, equal but made afresh.
    function announce(status) {
        const copy = v => JSON.parse(JSON.stringify(v))
        fake.checked = { "1": 12, "2": 12 }
        fake.results = { copyTile: { "1": tile("Blue"), "2": tile("Red") } }
        fake.destinations = copy(fake.destinations)
        fake.cameraLines = copy(fake.cameraLines)
        fake.otherCards = copy(fake.otherCards)
        fake.shelf = copy(fake.shelf)
        fake.cameraProfile = copy(fake.cameraProfile)
        fake.card = copy(fake.card)
        fake.camera = copy(fake.camera)
        fake.whereLine = copy(fake.whereLine)
        fake.layoutLabel = copy(fake.layoutLabel)
        fake.mediaNouns = copy(fake.mediaNouns)
        fake.carryStatus = status
    }
    function tile(label) {
        return { label: label, meta: "1 TB free", tone: "live", progress: 0.25, note: "Copying",
                 count: "12 / 48", dashed: false }
    }
    FakeRunModel {
        id: fake
        stage: 3
        copyCount: 2
        paused: true
        card: ({ url: "/media/me/CARD", name: "CARD" })
        camera: ({ preset: { id: "gopro", make: "GoPro" }, displayName: "HERO9 Black" })
        cameraProfile: ({ name: "Hero" })
        cameraLines: [{ symbol: "camera", text: "HERO9 Black" }]
        destinations: [{ copy: 1, label: "Blue", url: "/media/me/Blue" },
                       { copy: 2, label: "Red", url: "/media/me/Red" }]
        otherCards: [{ volume: { url: "/media/me/B", name: "B" }, title: "B", make: "Sony",
                       volumeName: "B", autopilot: false }]
        whereLine: ["Blue and Red", ""]
        layoutLabel: ["By month", ""]
        deskTitle: "Carrying."
    }
    DeskView { anchors.fill: parent; run: fake }
}
)",
                      QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(item, qPrintable(component.errorString()));
    // This sets the visual parent, which puts the item in the window's scene. Ownership stays with
    // the unique_ptr, which is destroyed before the component, engine and window declared above
    // it.
    item->setParentItem(window.contentItem());
    window.resize(1280, 800);
    // The first announcement sets the baseline. The object starts without checked counts, tiles or
    // a carry status, so without this call the one being counted would bring real changes.
    QMetaObject::invokeMethod(item.get(), "announce", Q_ARG(QVariant, "84 MB/s"));
    QCoreApplication::processEvents();
    // One whole frame clears what loading left to do. Polishing settles the layout, sync copies
    // the items' state into the scene graph, and sync and render must lie between beginFrame and
    // endFrame. If the scene were still dirty here, a later change might raise no new signal, or
    // old work might be counted.
    control.polishItems();
    control.beginFrame();
    control.sync();
    control.render();
    control.endFrame();
    int changes = 0;
    // Connected after the first frame so that loading isn't counted. Both signals are needed:
    // sceneChanged reports a scene that must be synced again, renderRequested one that needs only
    // rendering.
    connect(&control, &QQuickRenderControl::sceneChanged, this, [&] { ++changes; });
    connect(&control, &QQuickRenderControl::renderRequested, this, [&] { ++changes; });
    QMetaObject::invokeMethod(item.get(), "announce", Q_ARG(QVariant, "84 MB/s"));
    QCoreApplication::processEvents();
    QCOMPARE(changes, 0);
    // A line that does change is drawn.
    QMetaObject::invokeMethod(item.get(), "announce", Q_ARG(QVariant, "85 MB/s"));
    QCoreApplication::processEvents();
    // This shows that the counter can move at all. Without it, the zero above could also mean that
    // the signals never arrive or that the view isn't bound to the run.
    QVERIFY(changes > 0);
  }

  void columnWidthsPrintFourWidths_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("widths");
    // The widths are what remains after the gaps: 200.0 + 150.0 + 434.9 + 173.1 = 958.0, so 42 of
    // the 1000 go to the gaps between the four columns.
    QTest::newRow("carry") << QStringList{"1000", "--stage", "carry"} << "200.0 150.0 434.9 173.1";
    // 41 is one less than the 42 that the gaps take, so nothing is left to share out and the
    // widths must stop at zero instead of going negative.
    QTest::newRow("below the gaps") << QStringList{"41", "--stage", "done"} << "0.0 0.0 0.0 0.0";
    // Peeking moves width between columns without changing the total: 200.0 + 150.0 + 262.8 +
    // 345.2 is again 958.0. The first two columns keep the widths of the carry row.
    QTest::newRow("done, peeking")
        << QStringList{"1000", "--stage", "done", "--peek", "2"} << "200.0 150.0 262.8 345.2";
  }
  void columnWidthsPrintFourWidths() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, widths);
    const SnapshotRun run = tool(QStringList{"--column-widths"} + arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out.trimmed(), widths);
  }

  void badInputIsTheToolsError_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("says");
    // The rows cover the ways a fixture can be wrong: a misspelt key, a stage given by number
    // instead of name, a value of the wrong type, a bad field inside a nested object and an
    // unknown preset. The fake's bookkeeping names are refused as well, so a fixture can't fill in
    // the recorded calls. The last row shows that keys outside "run" are checked too.
    QTest::newRow("unknown key") << "carry"
                                 << R"({"run": {"stagee": "carry"}})"
                                 << "no key stagee";
    QTest::newRow("stage name") << "carry"
                                << R"({"run": {"stage": 3}})"
                                << "stage";
    QTest::newRow("wrong type") << "desk"
                                << R"({"run": {"paused": "yes"}})"
                                << "takes a bool";
    QTest::newRow("summary field") << "carry"
                                   << R"({"run": {"summary": {"media": "many"}}})"
                                   << "summary";
    QTest::newRow("camera preset") << "check-in"
                                   << R"({"run": {"camera": {"preset": "nope"}}})"
                                   << "no preset nope";
    QTest::newRow("own names") << "desk"
                               << R"({"run": {"calls": []}})"
                               << "no key calls";
    QTest::newRow("scene key") << "column"
                               << R"({"phase": 2})"
                               << "takes a string";
  }
  void badInputIsTheToolsError() {
    QFETCH(QString, name);
    QFETCH(QString, fixture);
    QFETCH(QString, says);
    const SnapshotRun run = scene(name, fixture);
    // The exact code matters: a crash or a failed layout check could also end in a code other than
    // zero, and would not show that the input was refused. The message is matched by a fragment,
    // so the rest of its wording may change.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
  }

  void scenesRenderInBothAppearances_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("reads");
    QTest::newRow("desk") << "desk" << carryRun << "Run progress: Carry";
    QTest::newRow("column") << "column"
                            << R"({"step": 2, "title": "Plan", "status": "Two questions.",
                                   "phase": "done", "fold": "folded"})"
                            << "Open Plan";
    // The shelf's count is keyed by the other card's volume url. Both say /media/me/B and the
    // count is 0, which is why the card reads "Nothing new"; if the two strings differ, the row
    // loses that link.
    QTest::newRow("check-in") << "check-in"
                              << R"({"run": {
        "stage": "plan", "card": {"url": "/media/me/CARD", "name": "CARD"},
        "camera": {"preset": "gopro", "model": "HERO9 Black"},
        "cameraProfile": {"name": "Hero"},
        "report": {"media": 40, "bytes": 1500000000},
        "cameraLines": [{"symbol": "camera", "text": "One camera"}],
        "otherCards": [{"volume": {"url": "/media/me/B", "name": "B"}, "title": "Sony card",
                        "make": "Sony", "volumeName": "B", "autopilot": false}],
        "shelf": {"done": {}, "newCounts": {"/media/me/B": 0}}}})"
                              << "Sony card, Nothing new";
    QTest::newRow("carry") << "carry" << carryRun << "Pause";
    QTest::newRow("hand-back") << "hand-back" << handBackRun << "ON BLUE · 1 FOLDER";
    // Two edge cases in one row. An empty folder name reads as "/", and 9 new files out of 7 reads
    // as "7 new", so the new count is held to the number of files.
    QTest::newRow("folder-row") << "folder-row"
                                << R"({"folder": "", "count": 7, "new": 9, "hovering": true})"
                                << "/, 7 new";
    QTest::newRow("landed-folders")
        << "landed-folders"
        << R"({"label": "Red", "folders": [["a", 1, 0], ["b", 2, 1], ["c", 3, 3], ["d", 1, 1],
                                          ["e", 1, 1], ["f", 1, 1], ["g", 1, 1]],
               "expanded": true})"
        << "Show fewer";
    QTest::newRow("worth-a-look")
        << "worth-a-look"
        << R"({"reviewing": false, "flags": [{"path": "/m/B/été.MP4", "reason": "empty",
                                              "detail": "0 bytes"}]})"
        << "été.MP4, Empty file";
    QTest::newRow("notes-panel")
        << "notes-panel"
        << R"({"state": {"kind": "working", "done": 3, "total": 9, "phase": "writing"},
               "trace": [{"worker": "agent", "key": "notes.words.1", "text": "Wording"}]})"
        << "Writing a sentence for each day · 3 of 9";
    QTest::newRow("popover-menu") << "popover-menu"
                                  << R"({"accessibility": "More", "open": true,
               "items": [["Show in the file manager", "folder"]]})"
                                  << "More";
    QTest::newRow("plan-column") << "plan-column" << planRun << "Change where";
    // Puts a scene key beside "run" by replacing the start of the plan fixture. The match depends
    // on planRun opening with exactly {"run", without spaces; otherwise the replacement does
    // nothing and the panel stays shut.
    QTest::newRow("plan-column, panel")
        << "plan-column"
        << QString(planRun).replace("{\"run\"", "{\"changing\": \"filed\", \"run\"")
        << "Change filed";
    QTest::newRow("question-card") << "question-card" << questionCard << "The clock was not set.";
    QTest::newRow("choice-row") << "choice-row"
                                << R"({"title": "By month", "detail": "2024/2024-08-August",
                                       "selected": true, "enabled": false})"
                                << "By month";
    QTest::newRow("plan-field") << "plan-field"
                                << R"({"label": "Prefix", "text": "GOPR", "mono": true})"
                                << "Prefix";
    QTest::newRow("list-heading") << "list-heading"
                                  << R"({"text": "MONTH FOLDERS"})"
                                  << "MONTH FOLDERS";
    QTest::newRow("list-note") << "list-note"
                               << R"({"text": "and 492 more places", "width": 200})"
                               << "and 492 more places";
    QTest::newRow("skeleton-row") << "skeleton-row"
                                  << R"({"key": "WHERE"})"
                                  << "Reading";
    QTest::newRow("place-row")
        << "place-row"
        << R"({"found": "Lyon", "count": 12, "name": "Home", "draft": "Home"})"
        << "Name for Lyon";
  }
  void scenesRenderInBothAppearances() {
    QFETCH(QString, name);
    QFETCH(QString, fixture);
    QFETCH(QString, reads);
    for (const QString appearance : {"light", "dark"}) {
      const SnapshotRun run = scene(name, fixture, {"--accessible"}, appearance);
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      // contains() on the list of lines compares whole lines, so the reading must match from start
      // to end. The same reading is expected in light and dark, since appearance should change
      // colours and not words.
      QVERIFY2(run.lines().contains("a11y: " + reads), qPrintable(run.out));
      QVERIFY(QFile::exists(folder().filePath(name + "-" + appearance + ".png")));
    }
  }

  // The pill at its own size: widths by kind, what it reads, and what its close and tap do.
  void pillSizesReadingsAndButtons_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QStringList>("expected");
    // A fraction of 0.005 is 0.5 percent and must read as 1 percent, so a carry that has just
    // begun doesn't read as 0.
    QTest::newRow("carry at half a percent")
        << R"({"state": {"kind": "carrying", "fraction": 0.005, "title": "Carrying 4 clips",
                         "detail": "1 copy"}})"
        << QStringList{"--accessible"}
        << QStringList{"size 300x52", "a11y: Carrying 4 clips, 1 copy, 1 percent"};
    QTest::newRow("waiting without a trailing text")
        << R"({"state": {"kind": "waiting", "title": "Waiting for Blue", "detail": "d"}})"
        << QStringList{"--accessible"} << QStringList{"size 330x52", "a11y: Waiting for Blue, d"};
    QTest::newRow("a fresh stamp, under a notch")
        << R"({"topInset": 32, "state": {"kind": "stamp", "verdict": "partial",
                                         "title": "t", "detail": "d"}})"
        << QStringList{"--accessible"} << QStringList{"size 380x124", "a11y: t, d, 1 OF 2 COPIES"};
    // The test puts "--time 1" ahead of these arguments, so this row relies on the later "--time
    // 5" taking effect. At 1 a stamp is still large, as the row above shows with 380x124; by 5 it
    // has shrunk to the plain 300x52.
    QTest::newRow("a stamp after four seconds")
        << R"({"state": {"kind": "stamp", "verdict": "clearCard", "title": "t", "detail": "d"}})"
        << QStringList{"--time", "5"} << QStringList{"size 300x52"};
    // This row and the last one are two halves of one rule. Pressing Close records the step
    // "carrying" and makes no call to open(); a run that already carries that closed step shows no
    // pill, which prints as size 1x1 with no reading.
    QTest::newRow("close hides the step and opens nothing")
        << R"({"run": {"stage": "carry", "card": {"url": "/media/c", "name": "c"}}})"
        << QStringList{"--press", "Close", "--calls"}
        << QStringList{"size 300x52", "set: notchClosedStep = \"carrying\""};
    QTest::newRow("a tap opens the app")
        << R"({"state": {"kind": "hello", "title": "Hey", "detail": "d"}})"
        << QStringList{"--press", "Hey, d", "--calls"}
        << QStringList{"size 300x52", "call: open()"};
    QTest::newRow("closed at this step: nothing")
        << R"({"run": {"stage": "carry", "card": {"url": "/media/c", "name": "c"},
                       "notchClosedStep": "carrying"}})"
        << QStringList{"--accessible"} << QStringList{"size 1x1"};
  }
  void pillSizesReadingsAndButtons() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, more);
    QFETCH(QStringList, expected);
    for (const QString appearance : {"light", "dark"}) {
      const SnapshotRun run = scene("pill", fixture, QStringList{"--time", "1"} + more, appearance);
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      // The whole output is compared, not just searched, so an extra call, property write or
      // reading fails the row.
      QCOMPARE(run.lines(), expected);
    }
  }

  void notchStateAndPlaceAndMenuPrintWhatTheyRead() {
    // The names come from copy numbers, not list positions or verified order. Copy 1 is waiting
    // and labelled Red, giving "Waiting for Red"; copy 2 is verified, giving "Copy 2 is safe"; and
    // the verdict's 1 verified of 2 required gives the trailing text.
    const SnapshotRun state = tool({"--notch-state", R"({"stage": "done",
        "card": {"url": "/media/c", "name": "c"},
        "destinations": [{"copy": 1, "label": "Red"}, {"copy": 2, "label": "Blue"}],
        "summary": {"verdict": {"partial": {"verified": 1, "required": 2}},
                    "verifiedCopies": [2], "waitingCopies": [1]}})"});
    QCOMPARE(state.exitCode, 0);
    // Parsed before comparing, so the order of keys and the spacing in the printed JSON don't
    // matter, while a missing or extra key still fails.
    QCOMPARE(QJsonDocument::fromJson(state.out.toUtf8()).object(),
             QJsonObject({{"kind", "waiting"},
                          {"fraction", 0},
                          {"title", "Waiting for Red"},
                          {"detail", "Copy 2 is safe \u00B7 keep the card"},
                          {"trailing", "1 of 2"},
                          {"stepKey", "waiting"},
                          {"visible", true}}));
    QCOMPARE(tool({"--notch-state", R"({"stage": "idle"})"}).out.trimmed(), QString("null"));
    const SnapshotRun bad = tool({"--notch-state", R"({"stages": "idle"})"});
    QCOMPARE(bad.exitCode, 2);
    QVERIFY(bad.err.contains("no key stages"));

    // The pill is centred and sits at the top of the available area. A waiting pill is 330 wide,
    // so x is (1920 - 330) / 2 = 795, and y is 30 because the area starts below a bar of that
    // height.
    QCOMPARE(tool({"--notch-place", R"({"active": false, "kind": "waiting", "primary": 0,
        "screens": [{"geometry": [0, 0, 1920, 1080], "available": [0, 30, 1920, 1050],
                     "inset": 0}], "hostedInset": 0})"})
                 .out.trimmed(),
             QString("screen 0 rect 795,30,330,52 rebuild no"));
    QCOMPARE(tool({"--notch-place", R"({"active": true, "kind": "carrying", "screens": []})"})
                 .out.trimmed(),
             QString("hidden"));

    const SnapshotRun menu = tool({"--menu", R"({"notesStatus": "Describing 3 files",
        "run": {"stage": "blocked", "card": {"url": "/media/c", "name": "c"},
                "deskTitle": "Stopped."},
        "runs": [{"jobId": "j", "date": "2024-05-03T10:15:00Z", "camera": "GoPro", "media": 1,
                  "copied": 1, "alreadyPresent": 0, "bytes": 1,
                  "verdict": {"clearCard": {"copies": 2}}, "copies": ["A"]}]})"});
    QVERIFY2(menu.exitCode == 0, qPrintable(menu.err));
    QStringList lines = menu.lines();
    // The size is checked first because a failed QVERIFY leaves the function, which keeps the
    // lines[7] and removeAt(7) below within range.
    QVERIFY(lines.size() == 11);
    // The line for the past run ends in text that isn't pinned here, so its start is checked and
    // the line is taken out before the rest is compared as a whole.
    QVERIFY(lines[7].startsWith("text GoPro \u00B7 1 clip \u00B7 Clear To Format \u00B7 "));
    lines.removeAt(7);
    QCOMPARE(lines, (QStringList{"action Open Vessik", "action Sort a Folder\u2026",
                                 "action Sorted Folders", "text Describing 3 files",
                                 "text Stopped. \u00B7 Click to open Vessik", "separator",
                                 "text Last runs", "separator", "action Settings\u2026 Ctrl+,",
                                 "action Quit Vessik Ctrl+Q"}));
  }

  void theStopQuestionNamesTheCopyThatHoldsTheFiles() {
    // The fixture has 9 checked clips on copy 2 and no entry for copy 1, so the question must
    // speak of 9 clips on Red. Naming the first destination, Blue, would tell the user that files
    // are on a drive that holds none.
    const SnapshotRun asked =
        scene("carry", carryRun, {"--press", "Stop…", "--accessible", "--calls"});
    QVERIFY2(asked.exitCode == 0, qPrintable(asked.err));
    QVERIFY2(asked.lines().contains("popup: The 9 clips checked so far stay on Red. Carry again "
                                    "later and they count as already safe. The card isn't safe "
                                    "to format yet."),
             qPrintable(asked.out));
    // Opening the question must not stop the carry. The stop may come only from the answer, which
    // the two runs below try both ways.
    QVERIFY(!asked.out.contains("call: stopCarry"));

    const SnapshotRun kept =
        scene("carry", carryRun,
              {"--press", "Stop…", "--press", "Keep carrying", "--accessible", "--calls"});
    QVERIFY2(kept.exitCode == 0, qPrintable(kept.err));
    QVERIFY(!kept.out.contains("popup: "));
    QVERIFY(!kept.out.contains("call: stopCarry"));

    // "Stop…" with the ellipsis opens the question and plain "Stop" confirms it, so the two labels
    // must stay distinct for the presses to find the right button.
    const SnapshotRun stopped =
        scene("carry", carryRun, {"--press", "Stop…", "--press", "Stop", "--calls"});
    QVERIFY2(stopped.exitCode == 0, qPrintable(stopped.err));
    // mid(1) drops the first output line, the size line seen in the pill rows. What remains must
    // be exactly these two calls in this order: the run is told first, then its control.
    QCOMPARE(stopped.lines().mid(1), (QStringList{"call: stopCarry()", "call: control.stop()"}));
  }

  void keysReachTheRunOnlyWhereTheyMay_data() {
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("calls");
    // Escape leaves the run in plan and blocked but does nothing in recount and done; Space pauses
    // in carry and does nothing in recount. An empty list is a strict expectation, as one stray
    // call would fail it.
    QTest::newRow("escape in plan") << "plan"
                                    << "Esc" << QStringList{"call: leaveRun()"};
    QTest::newRow("escape in blocked") << "blocked"
                                       << "Esc" << QStringList{"call: leaveRun()"};
    QTest::newRow("escape in recount") << "recount"
                                       << "Esc" << QStringList{};
    QTest::newRow("escape in done") << "done"
                                    << "Esc" << QStringList{};
    QTest::newRow("space in carry")
        << "carry"
        << "Space" << QStringList{"call: togglePause()", "call: control.pause()"};
    QTest::newRow("space in recount") << "recount"
                                      << "Space" << QStringList{};
  }
  void keysReachTheRunOnlyWhereTheyMay() {
    QFETCH(QString, stage);
    QFETCH(QString, key);
    QFETCH(QStringList, calls);
    // The fixture gives the run a control in all stages, so a missing call in recount or done
    // comes from the stage and not from having nothing to pause.
    const QString fixture =
        QString(R"({"run": {"stage": "%1", "control": true, "copyCount": 1}})").arg(stage);
    const SnapshotRun run = scene("desk", fixture, {"--key", key, "--calls"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.lines().mid(1), calls);
  }

  // Return is the clear run's Eject; on a partial run it presses nothing.
  void returnPressesOnlyTheDefaultAction() {
    const SnapshotRun clear = scene("hand-back", handBackRun, {"--key", "Return", "--calls"});
    QVERIFY2(clear.exitCode == 0, qPrintable(clear.err));
    QCOMPARE(clear.lines().mid(1), QStringList{"call: eject()"});
    // Swaps the verdict in the text of the clear fixture, so the two runs differ in nothing else.
    // The search text must match handBackRun exactly; if it stops matching, the run stays clear,
    // Return ejects, and the last comparison fails.
    QString partial = handBackRun;
    partial.replace(R"({"clearCard": {"copies": 1}})",
                    R"({"partial": {"verified": 1, "required": 2}})");
    const SnapshotRun ghost = scene("hand-back", partial, {"--key", "Return", "--calls"});
    QVERIFY2(ghost.exitCode == 0, qPrintable(ghost.err));
    QCOMPARE(ghost.lines().mid(1), QStringList{});
  }

  void menusListTheirItemsAndCloseBeforeActing() {
    const SnapshotRun open = scene("hand-back", handBackRun, {"--press", "Share", "--accessible"});
    QVERIFY2(open.exitCode == 0, qPrintable(open.err));
    QVERIFY2(open.lines().contains("popup: Share Vessik"), qPrintable(open.out));
    // The menu has to be gone by the time the call is recorded: the output must show
    // saveMeetCard() and no open popup.
    const SnapshotRun chosen =
        scene("hand-back", handBackRun,
              {"--press", "Share", "--press", "Share Vessik", "--accessible", "--calls"});
    QVERIFY2(chosen.exitCode == 0, qPrintable(chosen.err));
    QVERIFY(!chosen.out.contains("popup: "));
    QVERIFY2(chosen.lines().contains("call: saveMeetCard()"), qPrintable(chosen.out));
    // Escape dismisses the menu without choosing, so neither a popup nor a call may be left in the
    // output.
    const SnapshotRun escaped = scene(
        "hand-back", handBackRun, {"--press", "More", "--key", "Esc", "--accessible", "--calls"});
    QVERIFY(!escaped.out.contains("popup: "));
    QVERIFY(!escaped.out.contains("call: "));
  }

  // In the carry stage an open question takes Escape for itself. The key closes it and nothing
  // reaches the run, neither a stop nor a leave.
  void escapeClosesTheStopQuestionFirst() {
    const QString fixture = R"({"run": {"stage": "carry", "control": true}})";
    const SnapshotRun run =
        scene("desk", fixture, {"--press", "Stop…", "--key", "Esc", "--accessible", "--calls"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(!run.out.contains("popup: "));
    QVERIFY(!run.out.contains("call: "));
  }

  void targetTextNamesEachKindOfPlace_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    // The free space is counted in decimal units, so 1200000000000 bytes reads as 1.2 TB. The root
    // volume has a null uuid on purpose for the rows below whose target has no volume UUID: two
    // missing ids must not count as a match.
    const QString volumes =
        R"([{"url": "/media/me/Blue", "name": "Blue", "uuid": "U1", "freeBytes": 1200000000000},
            {"url": "/", "name": "root", "uuid": null}])";
    auto target = [&](const QString& fields) {
      return "{\"target\": " + fields + ", \"volumes\": " + volumes + "}";
    };
    QTest::newRow("drive") << target(R"({"label": "Blue", "url": "/media/me/Blue",
        "volumeUUID": "U1", "volumeName": "Blue", "relative": ""})")
                           << "Blue (1.2 TB free)";
    // U2 is in none of the listed volumes, so the drive counts as absent even though its label and
    // url look complete. The match is by UUID, not by name.
    QTest::newRow("drive gone") << target(R"({"label": "Red", "url": "/media/me/Red",
        "volumeUUID": "U2", "volumeName": "Red", "relative": ""})")
                                << "Red (not plugged in)";
    QTest::newRow("folder on a drive") << target(R"({"label": "Blue", "url": "/media/me/Blue/Clips",
        "volumeUUID": "U1", "volumeName": "Blue", "relative": "Clips"})")
                                       << QString::fromUtf8("Blue › Clips");
    // Without a volume UUID a folder is named by its path, never by a volume that lacks one too.
    QTest::newRow("folder without a volume")
        << target(R"({"label": "Footage", "url": "/home/me/Footage/", "relative": ""})")
        << "~/Footage";
    // "/home/me2" starts with the same characters as the home folder "/home/me" but lies outside
    // it. Shortening on a bare prefix would give "~2/Footage", so the match must end at a folder
    // boundary.
    QTest::newRow("home's neighbour")
        << target(R"({"label": "Footage", "url": "/home/me2/Footage", "relative": ""})")
        << "/home/me2/Footage";
    // Trailing slashes are dropped from folder paths, as the Footage row above shows, but the root
    // is nothing but a slash and must not become empty.
    QTest::newRow("root") << target(R"({"label": "Root", "url": "/", "relative": ""})") << "/";
  }
  void targetTextNamesEachKindOfPlace() {
    QFETCH(QString, target);
    QFETCH(QString, text);
    // This test starts the process itself because tool() has no way to set an environment. HOME is
    // pinned so that "~" means the same on every machine, and it has to be set before the start.
    // The system environment is kept as the base, since a process environment replaces the
    // inherited one as a whole.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", "/home/me");
    process.setProcessEnvironment(environment);
    startSnapshot(process, {"--target-text", target});
    const SnapshotRun run = finishSnapshot(process, 120'000);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.trimmed(), text);
  }

  // The panels open beside the column, where the window has room for them.
  void onePlanPanelAtATime() {
    const SnapshotRun where = scene(
        "plan-column", planRun, {"--size", "900x800", "--press", "Change where", "--accessible"});
    QVERIFY2(where.exitCode == 0, qPrintable(where.err));
    QVERIFY2(where.lines().contains("popup: WHERE COPIES GO"), qPrintable(where.out));
    QVERIFY(where.lines().contains("popup: Also copy to Red (20 GB free)"));

    // Opening the second panel must close the first without a press in between, so the output
    // holds the filing panel's heading and not the other one's.
    const SnapshotRun filed = scene("plan-column", planRun,
                                    {"--size", "900x800", "--press", "Change where", "--press",
                                     "Change filed", "--accessible"});
    QVERIFY2(filed.lines().contains("popup: HOW IT'S FILED"), qPrintable(filed.out));
    QVERIFY(!filed.lines().contains("popup: WHERE COPIES GO"));

    // Picking a place keeps the panel; choosing a folder closes it before the folder panel.
    const SnapshotRun picked = scene("plan-column", planRun,
                                     {"--size", "900x800", "--press", "Change where", "--press",
                                      "Red (20 GB free)", "--accessible", "--calls"});
    QVERIFY(picked.lines().contains("popup: WHERE COPIES GO"));
    // The two calls are matched as one string with the line break, which fixes their order and
    // leaves no room for a call between them: editing starts before the target is set.
    QVERIFY2(picked.out.contains("call: startEditingCopies()\ncall: setTarget({\"label\":\"Red\""),
             qPrintable(picked.out));
    const SnapshotRun chosen =
        scene("plan-column", planRun,
              {"--size", "900x800", "--press", "Change where", "--press",
               QString::fromUtf8("Choose a folder…"), "--accessible", "--calls"});
    QVERIFY(!chosen.out.contains("popup: "));
    // endsWith also shows that chooseFolder is the last thing to happen. Its argument is 1 because
    // the plan has a single copy.
    QVERIFY2(chosen.out.endsWith("call: startEditingCopies()\ncall: chooseFolder(1)\n"),
             qPrintable(chosen.out));
  }

  // The same key in the plan stage calls leaveRun() when nothing is open, as the key table shows.
  // With a panel open it must close the panel and stop there, or one press would also throw the
  // user out of the plan.
  void escapeClosesAPlanPanelAndLeavesTheRun() {
    const SnapshotRun run = scene(
        "desk", planRun, {"--press", "Change names", "--key", "Esc", "--accessible", "--calls"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(!run.out.contains("popup: "), qPrintable(run.out));
    QVERIFY(!run.out.contains("call: leaveRun"));
  }

  void theQuestionCardsKeys_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("calls");
    // Choices are passed as indexes from zero while the shortcuts count from one, so Return gives
    // 0 and Ctrl+3 gives 2.
    QTest::newRow("return") << QStringList{"--key", "Return"} << QStringList{"call: choose(0)"};
    QTest::newRow("ctrl+3") << QStringList{"--key", "Ctrl+3"} << QStringList{"call: choose(2)"};
    QTest::newRow("ctrl+4 past the options") << QStringList{"--key", "Ctrl+4"} << QStringList{};
    // With the focus in the reply field, Return sends the text instead of choosing the first
    // option. The spaces around it are trimmed, while the one inside stays.
    QTest::newRow("return in the reply field")
        << QStringList{"--focus", "Reply", "--type", " keep both ", "--key", "Return"}
        << QStringList{"call: reply(\"keep both\")"};
    // An empty reply sends nothing, and Return must not fall back to choose(0), which would answer
    // the question by accident.
    QTest::newRow("nothing to send")
        << QStringList{"--focus", "Reply", "--key", "Return"} << QStringList{};
  }
  void theQuestionCardsKeys() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, calls);
    const SnapshotRun run = scene("question-card", questionCard, actions + QStringList{"--calls"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.lines().mid(1), calls);
  }

  void aFoldedColumnOpensAndFoldsAgain() {
    const QString fixture = R"({"run": {"stage": "done",
        "destinations": [{"copy": 1, "label": "Blue", "url": "/media/me/Blue"}],
        "checked": {"1": 12},
        "summary": {"media": 12, "verifiedCopies": [1], "verdict": {"clearCard": {"copies": 1}}}}})";
    // In the done stage the carry column starts folded, and its summary "Blue, 12 / 12 checked"
    // comes from the checked count for copy 1 and the 12 media in the summary. That line belongs
    // to the folded form, so it must vanish once the column is opened.
    const SnapshotRun folded = scene("desk", fixture, {"--accessible"});
    QVERIFY2(folded.exitCode == 0, qPrintable(folded.err));
    QVERIFY2(folded.lines().contains("a11y: Open Carry"), qPrintable(folded.out));
    QVERIFY(folded.lines().contains("a11y: Blue, 12 / 12 checked"));
    const SnapshotRun opened = scene("desk", fixture, {"--press", "Open Carry", "--accessible"});
    QVERIFY2(opened.lines().contains("a11y: Fold Carry"), qPrintable(opened.out));
    QVERIFY(!opened.lines().contains("a11y: Blue, 12 / 12 checked"));
    // The fold state doesn't carry over between runs, so this one opens the column again before
    // folding it.
    const SnapshotRun again =
        scene("desk", fixture, {"--press", "Open Carry", "--press", "Fold Carry", "--accessible"});
    QVERIFY2(again.lines().contains("a11y: Open Carry"), qPrintable(again.out));
  }
};

// Creates the application object that Qt Quick needs and then runs the tests. The moc include
// after it has to follow the class, because a class with Q_OBJECT in a source file gets its
// generated code from there.
QTEST_MAIN(RunWindowTest)

#include "runwindow_tests.moc"
