// vessik-snapshot's own checks on small scenes the test writes: the layout check finds each kind
// of fault and names the item, a marked item may overflow; the texts of types built on Text,
// fractional and timed mouse steps, the popover scene's menu, the refine sheet's collections,
// fixtures the decoder refuses, and runs in one --batch process.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "../snapshot_run.hpp"

namespace {

using vessik::app::test::runSnapshot;
using vessik::app::test::SnapshotRun;

// Put before each body a test writes, so a body holds just its root item. The templates are
// imported as T so that T.Button, a bare button with no style of its own, stays apart from the
// styled Button of QtQuick.Controls.
const char* const header = R"(import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Vessik.Look
)";

}  // namespace

// The tests share one temporary folder. Scenes written through scene() get a file each, but their
// picture goes to the same scene.png, so a test that looks at the picture must do so before the
// next scene is drawn, and must not take an older one for its own.
class SnapshotToolTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // Raised before use, so the first file is scene1.qml. A new name for each body matters because a
  // QML engine keeps loaded components by their URL: in a process that serves many runs, a reused
  // path could bring back an earlier body.
  int count = 0;

  // Writes the body behind the common imports and runs the tool on it. The options in more go
  // after the fixed ones. It hands back the run unjudged, since many callers expect a status other
  // than 0.
  SnapshotRun scene(const QString& body, const QStringList& more = {}) {
    const QString path = dir.filePath(QString("scene%1.qml").arg(++count));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(header + body.toUtf8());
    // Closed before the run, so that the tool's process reads the whole scene and not what had
    // been flushed so far.
    file.close();
    return runSnapshot(QStringList{"--qml", path, "--out", dir.filePath("scene.png")} + more,
                       120'000);
  }

  // Matches on "layout" without the colon, because a fault in a variant is printed as
  // "layout[dark-200x100]: ..." while one in the main picture begins "layout: ...".
  static QStringList faults(const SnapshotRun& run) {
    QStringList out;
    for (const QString& line : run.lines())
      if (line.startsWith("layout")) out << line;
    return out;
  }

 private Q_SLOTS:
  // Each row is a scene and the beginning of the one fault line it must give. Rows with an empty
  // fault are the counterparts: scenes close to a faulty one that the check must let pass.
  void theLayoutCheckFindsEachFaultAndNamesTheItem_data() {
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("fault");  // empty: the scene passes
    // The window is 300 by 120, and the positions in the rows are chosen against that. The inner
    // templates are filled before they are put in here, so their own %1 is gone by the time this
    // one is replaced.
    const QString frame = "Item { implicitWidth: 300; implicitHeight: 120\n%1\n}";
    // The %1 is a place for one more property, such as the overflow mark; filled with an empty
    // string it leaves a plain text that is elided at 60 pixels.
    const QString longText = R"(Text { width: 60; elide: Text.ElideRight; %1
                                       text: "A label far too long for its place" })";
    QTest::newRow("an elided text")
        << frame.arg(longText.arg("")) << "layout: elided: Text \"A label far too long";
    // The text has an object name, so the report says #name where the row above quotes the text
    // itself.
    QTest::newRow("a text squeezed to nothing")
        << frame.arg(R"(Row { width: 100
                          Text { objectName: "name"; width: 0; elide: Text.ElideRight
                                 text: "Spare" }
                          Rectangle { width: 100; height: 10; color: "red" } })")
        << "layout: elided: Text #name: squeezed to nothing";
    QTest::newRow("a text marked to overflow")
        << frame.arg(longText.arg("LayoutCheck.mayOverflow: true;")) << "";
    // The mark sits on the parent and not on the text, which shows that it is passed down to what
    // the item holds.
    QTest::newRow("a mark covers what is inside")
        << frame.arg("Item { LayoutCheck.mayOverflow: true; " + longText.arg("") + " }") << "";
    // The line names three things: the text, the nearest named holder and the item whose clip cuts
    // it. Here the last two are the same item.
    QTest::newRow("a text run out of its clipping parent")
        << frame.arg(R"(Item { objectName: "holder"; width: 50; height: 20; clip: true
                          Text { text: "Choose another folder" } })")
        << "layout: clipped: Text \"Choose another folder\" in #holder: by Item #holder";
    // The text wraps to more lines than 14 pixels of height can show, and its own clip cuts the
    // rest, with no parent involved.
    QTest::newRow("a text clipped by its own box")
        << frame.arg(R"(Text { width: 200; height: 14; clip: true; wrapMode: Text.Wrap
                         text: "one two three four five six seven eight nine ten eleven" })")
        << "layout: clipped: Text \"one two";
    // The box runs from 280 to 320, 20 pixels past the window's width of 300.
    QTest::newRow("a box past the window's edge")
        << frame.arg(R"(Rectangle { objectName: "far"; x: 280; width: 40; height: 10;
                                      color: "red" })")
        << "layout: outside: Rectangle #far";
    // Same place as the box above, but with nothing painted there is nothing to lose at the edge.
    // The red square gives the scene something that is drawn.
    QTest::newRow("a transparent box draws nothing, past the edge or not")
        << frame.arg(R"(Rectangle { x: 280; width: 40; height: 10; color: "transparent" }
                        Rectangle { width: 10; height: 10; color: "red" })")
        << "";
    // The first button spans 0 to 80 and the second 60 to 140, so they share 20 pixels. The pair
    // must come out as one line, with the earlier item named first, because the test accepts a
    // single fault.
    QTest::newRow("two buttons over each other")
        << frame.arg(R"(T.Button { objectName: "eject"; width: 80; height: 30 }
                        T.Button { objectName: "share"; x: 60; width: 80; height: 30 })")
        << "layout: overlaps: Button #eject: with Button #share";
    QTest::newRow("a button and a field")
        << frame.arg(R"(T.Button { objectName: "go"; width: 80; height: 30 }
                        TextInput { objectName: "name"; x: 40; width: 80; height: 30 })")
        << "layout: overlaps: Button #go: with TextInput #name";
    // Here the item on top is named first and the button under it second, the reverse of drawing
    // order. The bubble starts at 40 and hides the button's right half.
    QTest::newRow("a solid box drawn over a button")
        << frame.arg(R"(T.Button { objectName: "more"; width: 80; height: 30 }
                        Rectangle { objectName: "bubble"; x: 40; width: 100; height: 40
                                    color: "white" })")
        << "layout: covers: Rectangle #bubble: over Button #more";
    // With an alpha of 0.25 the text is still readable through the box, so it does not count as
    // covered.
    QTest::newRow("a see-through box over a text hides nothing")
        << frame.arg(R"(Text { text: "Suggested by rules" }
                        Rectangle { width: 100; height: 40; color: Qt.rgba(1, 1, 1, 0.25) })")
        << "";
    // The mouse area fills the row and the button lies wholly inside it, from 200 to 260 of 280.
    // That is the usual row with its own action, unlike two controls that cut into each other.
    QTest::newRow("a clickable row holding its own button is no overlap")
        << frame.arg(R"(Item { width: 280; height: 40
                          MouseArea { anchors.fill: parent }
                          T.Button { x: 200; width: 60; height: 30 } }
                        Rectangle { width: 10; height: 10; color: "red" })")
        << "";
    // The content is 200 high in a view of 50, and nothing on the screen tells that there is more.
    QTest::newRow("a scroll area with more than it shows and no bar")
        << frame.arg(R"(Flickable { objectName: "list"; width: 100; height: 50; clip: true
                          contentHeight: 200
                          Rectangle { width: 100; height: 200; color: "red" } })")
        << "layout: hidden-scroll: Flickable #list";
    QTest::newRow("a scroll bar that hides at rest is no indicator")
        << frame.arg(R"(Flickable { objectName: "list"; width: 100; height: 50; clip: true
                          contentHeight: 200
                          ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                          Rectangle { width: 100; height: 200; color: "red" } })")
        << "layout: hidden-scroll: Flickable #list";
    // A clip inside a list (a row's strip): the list's foot cuts the strip's tiles as it
    // scrolls; the strip cutting a tile where the list does not is a fault.
    const QString nested = R"(Flickable { width: 100; height: 50; clip: true; contentHeight: 200
                                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                                Item { objectName: "strip"; y: %1; width: 90; height: 40
                                       clip: true
                                       Rectangle { objectName: "tile"; x: %2; width: 60
                                                   height: 40; color: "red" } } })";
    // The strip lies from 30 to 70 in a list 50 high, so the list cuts its last 20 pixels. The
    // tile fits inside the strip, and scrolling brings the rest into view.
    QTest::newRow("a list's foot cuts a clip inside it") << frame.arg(nested.arg(30).arg(0)) << "";
    // At 80 the strip begins below the list's foot at 50, so none of it shows until the list is
    // scrolled.
    QTest::newRow("a clip scrolled wholly out of its list")
        << frame.arg(nested.arg(80).arg(0)) << "";
    // The tile runs from 50 to 110 in a strip 90 wide. The strip itself cuts 20 pixels, and
    // scrolling the list up or down would not bring them back.
    QTest::newRow("a clip inside a list cuts its own content")
        << frame.arg(nested.arg(0).arg(50))
        << "layout: clipped: Rectangle #tile in #strip: by Item #strip";
    QTest::newRow("a scroll area with its bar showing")
        << frame.arg(R"(Flickable { width: 100; height: 50; clip: true; contentHeight: 200
                          ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                          Rectangle { width: 90; height: 200; color: "red" } })")
        << "";
  }
  void theLayoutCheckFindsEachFaultAndNamesTheItem() {
    QFETCH(QString, scene);
    QFETCH(QString, fault);
    // The fetched QString named scene hides the method of that name, hence this->.
    const SnapshotRun run = this->scene(scene, {"--check-layout"});
    const QStringList found = faults(run);
    if (fault.isEmpty()) {
      QVERIFY2(run.exitCode == 0, qPrintable(run.err + found.join('\n')));
      QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    } else {
      // Status 3 is the tool's answer when the picture was drawn but the layout has faults; a
      // script error gives 4 and a refused option or fixture 2.
      QVERIFY2(run.exitCode == 3, qPrintable(QString::number(run.exitCode) + run.err));
      // Exactly one fault is allowed, so a scene that sets off a second check fails even if the
      // expected line is there. Matching the beginning leaves the rest of the message free to
      // change.
      QVERIFY2(found.size() == 1 && found[0].startsWith(fault),
               qPrintable(fault + " among\n" + found.join('\n')));
    }
  }

  // A script error that a view logs fails the scene with status 4 and its message, also one
  // logged late by a callback queued before the scene ended; the picture is still drawn.
  void aScriptErrorFailsTheScene_data() {
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("error");  // empty: the scene passes
    // The root has an id because the rows read its property as root.held.
    const QString frame = "Item { id: root; implicitWidth: 100; implicitHeight: 40\n%1\n}";
    QTest::newRow("a binding reads a property of null")
        << frame.arg("property var held: null\nText { text: root.held.name }") << "TypeError";
    QTest::newRow("a handler names what is not there")
        << frame.arg("Component.onCompleted: missing.go()") << "ReferenceError";
    // Width follows height and height follows width, each one larger than the other, so the two
    // bindings can't settle.
    QTest::newRow("a binding loop")
        << frame.arg("Rectangle { width: height + 1; height: width + 1 }")
        << "Binding loop detected";
    // Qt.callLater puts the call off until control is back in the event loop, after onCompleted
    // has returned. The error therefore comes later than in the rows above and is missed if the
    // tool stops listening too early.
    QTest::newRow("a callback queued by the scene")
        << frame.arg(
               "property var held: null\n"
               "Component.onCompleted: Qt.callLater(() => root.held.name)")
        << "TypeError";
    QTest::newRow("a binding guarded against null")
        << frame.arg("property var held: null\nText { text: root.held ? root.held.name : \"\" }")
        << "";
  }
  void aScriptErrorFailsTheScene() {
    QFETCH(QString, scene);
    QFETCH(QString, error);
    // The rows share scene.png, so without this the picture of the row before would satisfy the
    // check that the file exists.
    QFile::remove(dir.filePath("scene.png"));
    const SnapshotRun run = this->scene(scene);
    QStringList logged;
    for (const QString& line : run.lines())
      if (line.startsWith("script error: ")) logged << line;
    // Checked ahead of the status, so it holds for failing scenes as well as passing ones.
    QVERIFY(QFile::exists(dir.filePath("scene.png")));
    if (error.isEmpty()) {
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      QVERIFY2(logged.isEmpty(), qPrintable(logged.join('\n')));
    } else {
      QVERIFY2(run.exitCode == 4, qPrintable(QString::number(run.exitCode) + run.err));
      // Just the first logged line is compared, as one mistake may be logged more than once.
      QVERIFY2(!logged.isEmpty() && logged[0].contains(error), qPrintable(logged.join('\n')));
    }
  }

  // Runs in one --batch process print and end as each would in a process of its own: a script
  // error, a refused option and a view that hears the application turn active stay with their
  // own run, however many ran before.
  void aBatchRunsEachAsAProcessOfItsOwnWould() {
    // The file closes when the lambda returns and its QFile is destroyed, so the path handed back
    // is that of a finished file. The scenes keep fixed names because the same file is run alone,
    // in the batch and in both rounds.
    const auto write = [&](const QString& name, const QString& body) {
      QFile file(dir.filePath(name));
      file.open(QIODevice::WriteOnly);
      file.write(header + body.toUtf8());
      return file.fileName();
    };
    const QString late = write("late.qml",
                               "Item { id: root; implicitWidth: 100; implicitHeight: 40\n"
                               "property var held: null\n"
                               "Component.onCompleted: Qt.callLater(() => root.held.name) }");
    const QString guarded = write("guarded.qml",
                                  "Item { id: root; implicitWidth: 100; implicitHeight: 40\n"
                                  "property var held: null\n"
                                  "Text { text: root.held ? root.held.name : \"\" } }");
    // Used three times: first of the runs, again after a script error and a refused scene, and
    // once more after the loop. It prints the calls the view makes, so a call lost or added by an
    // earlier run shows in its lines.
    const QStringList brain{
        "--scene",   "onboarding",
        "--fixture", R"({"step":"brain","brain":{"state":"ollamaReady","ollamaModel":"m"}})",
        "--out",     dir.filePath("brain.png"),
        "--calls"};
    // The order is part of the test: a clean run follows the script error and the refused scene,
    // to show that neither leaves a mark on the next one.
    const QList<QStringList> runs{
        brain,
        {"--qml", late, "--out", dir.filePath("late.png")},
        {"--scene", "no-such-scene", "--out", dir.filePath("none.png")},
        {"--qml", guarded, "--out", dir.filePath("guarded.png"), "--texts"},
        brain,
        {"--scene", "badge", "--fixture", R"({"status":"warn","text":"Partial"})", "--out",
         dir.filePath("badge.png"), "--accessible", "--check-layout"}};
    // Goes with the list above by position: 4 for the script error in late.qml, 2 for the scene
    // that does not exist. Add or move an entry in both lists together.
    const QList<int> statuses{0, 4, 2, 0, 0, 0};
    // In the second round even the first run comes after all the others in the batch process,
    // which the first round can't show.
    for (int round = 0; round < 2; ++round) {
      for (qsizetype i = 0; i < runs.size(); ++i) {
        // A new process for each run, as the measure for the batched one. Both get the same
        // arguments, the output path included, so their printed lines can be compared as they
        // stand; the batched picture replaces the other.
        QProcess alone;
        vessik::app::test::startSnapshot(alone, runs[i]);
        const SnapshotRun own = vessik::app::test::finishSnapshot(alone, 120'000);
        const SnapshotRun batched = runSnapshot(runs[i], 120'000);
        // The lone run is held to the known status before the batched run is held to the lone one,
        // so a failure tells whether the tool or the batching went wrong.
        QCOMPARE(own.exitCode, statuses[i]);
        QCOMPARE(batched.exitCode, own.exitCode);
        QCOMPARE(batched.lines(), own.lines());
      }
    }
    const SnapshotRun checked = runSnapshot(brain, 120'000);
    QCOMPARE(checked.lines().count("call: brain.check()"), 2);  // shown, then its window active
  }

  void theCheckRunsOnEveryVariantAndSavesEachPicture() {
    // The text takes the root's width less 20: 380 pixels at the main size, where it fits, and 180
    // in the dark variant, where it does not.
    const SnapshotRun run =
        scene(R"(Item { property bool fillsSize: true; implicitWidth: 300; implicitHeight: 100
                   Text { objectName: "wide"; width: parent.width - 20; elide: Text.ElideRight
                          text: "A label that fits the first width only, not the second" } })",
              {"--size", "400x100", "--check-layout", "--variants", "dark@200x100,light"});
    // A fault in one variant is enough for status 3, though the main picture passes.
    QCOMPARE(run.exitCode, 3);
    // The whole list is compared, so the main size and the light variant must report nothing. The
    // tag in brackets tells which picture has the fault.
    QCOMPARE(faults(run), QStringList{"layout[dark-200x100]: elided: Text #wide"});
    QVERIFY(QFile::exists(dir.filePath("scene-dark-200x100.png")));
    // The variant was given as "light" with no size and takes the 400x100 of --size. The
    // appearance and size are added to the name of the output file, before its ending.
    QVERIFY(QFile::exists(dir.filePath("scene-light-400x100.png")));
    QVERIFY(
        run.lines().contains("variant light-400x100 " + dir.filePath("scene-light-400x100.png")));
  }

  // A snapshot shows where the screen comes to rest: a Qt animation set off as the scene shows
  // has ended, and the run window draws the same a few seconds on.
  void aSnapshotShowsWhereTheScreenRests() {
    // Nothing in the scene calls windowShown; the tool does once the window is up. The box then
    // slides from 0 to 80 over 400 ms and rests on 80 to 100.
    const SnapshotRun moved = scene(R"(Item { implicitWidth: 100; implicitHeight: 20
        Rectangle { id: box; width: 20; height: 20; color: "red"
                    Behavior on x { NumberAnimation { duration: 400 } } }
        function windowShown() { box.x = 80 } })",
                                    {"--probe", "90,10", "--probe", "10,10"});
    QVERIFY2(moved.exitCode == 0, qPrintable(moved.err));
    // The probe at 90 must find red and the one at 10 must not. A picture taken too soon fails one
    // or the other, as the box would still be on its way.
    QVERIFY2(moved.lines().contains("90,10 #FF0000") && !moved.lines().contains("10,10 #FF0000"),
             qPrintable(moved.lines().join('\n')));
    const QString handBack = R"({"run": {"stage": "done",
        "card": {"url": "/media/me/CARD", "name": "CARD"},
        "summary": {"jobId": "j1", "media": 12, "bytes": 900000000, "verifiedCopies": [1],
                    "cardUntouched": true, "verdict": {"clearCard": {"copies": 1}}},
        "destinations": [{"copy": 1, "label": "Blue", "url": "/media/me/Blue"}],
        "filedFolders": [{"folder": "2024/05", "files": 12, "newCount": 12}]}})";
    // The variant repeats the main picture at the same size and in light, so the two files show
    // one screen drawn at two moments.
    const SnapshotRun desk =
        runSnapshot({"--scene", "desk", "--fixture", handBack, "--size", "1100x760", "--out",
                     dir.filePath("desk.png"), "--variants", "light"},
                    120'000);
    QVERIFY2(desk.exitCode == 0, qPrintable(desk.err));
    const QImage first(dir.filePath("desk.png"));
    const QImage later(dir.filePath("desk-light-1100x760.png"));
    // Two images that failed to load would compare equal, so the first must be shown to hold a
    // picture.
    QVERIFY(!first.isNull() && first == later);
  }

  void textsOfTypesBuiltOnText() {
    // Caption is a type of its own derived from Text, and TextField derives from TextInput, so a
    // search for items whose type is exactly Text would find just the last of the three.
    const SnapshotRun run = scene(R"(Item { implicitWidth: 200; implicitHeight: 80
        component Caption: Text { font.pixelSize: 10 }
        Column {
          Caption { text: "CAMERAS" }
          TextField { text: "Trip" }
          Text { text: "plain" } } })",
                                  {"--texts"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    for (const char* text : {"text: CAMERAS", "text: Trip", "text: plain"})
      QVERIFY2(run.lines().contains(text), qPrintable(run.lines().join('\n')));
  }

  void mouseStepsKeepFractionsAndWaitOnTheClock() {
    // The handlers keep a record in the events property, and the tool prints its entries as lines.
    // Each handler assigns a new array made by concat, since pushing into the old one would not
    // signal a change.
    const QString body = R"(Item { implicitWidth: 200; implicitHeight: 100
        property var events: []
        MouseArea { anchors.fill: parent
          onPressed: (m) => events = events.concat(["press " + m.x])
          onPositionChanged: (m) => events = events.concat(["move " + m.x])
          onDoubleClicked: events = events.concat(["double"]) } })";
    // With whole pixels the move would arrive as 13 or 14, so the line "move 13.9" proves that the
    // fraction got through.
    const SnapshotRun moved = scene(body, {"--mouse", "down:10,10 move:13.9,10.5 up:13.9,10.5"});
    QVERIFY2(moved.exitCode == 0, qPrintable(moved.err));
    QVERIFY2(moved.lines().contains("move 13.9"), qPrintable(moved.lines().join('\n')));
    // Presses 100 ms apart make a double click; a second apart, two clicks.
    const SnapshotRun twice =
        scene(body, {"--mouse", "down:10,10 up:10,10 wait:100 down:10,10 up:10,10"});
    QVERIFY2(twice.lines().contains("double"), qPrintable(twice.lines().join('\n') + twice.err));
    const SnapshotRun apart =
        scene(body, {"--mouse", "down:10,10 up:10,10 wait:1000 down:10,10 up:10,10"});
    QVERIFY2(!apart.lines().contains("double"), qPrintable(apart.lines().join('\n')));
  }

  void thePopoverSceneOpensItsMenu() {
    // The fixture opens the menu from the start, so no mouse step is needed. Of each pair of
    // strings, the first is the text the menu must show.
    const SnapshotRun run =
        runSnapshot({"--scene", "popover-menu", "--fixture",
                     R"({"label": "More", "open": true,
                                  "items": [["Eject", "eject"], ["Show", "folder"]]})",
                     "--out", dir.filePath("menu.png"), "--texts", "--check-layout"},
                    120'000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.lines().join('\n')));
    // Looked for in the error output because Qt may only warn when a popup has no window to open
    // in, which need not change the exit status.
    QVERIFY2(!run.err.contains("cannot find any window"), qPrintable(run.err));
    QVERIFY2(run.lines().contains("text: Eject") && run.lines().contains("text: Show"),
             qPrintable(run.lines().join('\n')));
  }

  void theRefineSheetDrawsTheSortsCollections() {
    // Filled by one call of arg with two strings: the name goes into both places marked %1 and the
    // code into %2. Both collections built from it claim the same photo, a.jpg.
    const QString collection = R"({"id": "%1", "name": "%1", "code": "%2", "source": "files",
                                   "paths": ["2024/May/a.jpg"]})";
    // The photo a.jpg is in both Beach and Lisbon, while b.jpg is in neither. The plan moves a.jpg
    // to Beach, the first of the two in the list, and that is the choice the sheet has to explain.
    const SnapshotRun run = runSnapshot(
        {"--scene", "refine-sheet", "--fixture",
         R"({"tidier": {"refining": {"root": "/x/Trip", "folder": "2024/May", "split": "collections",
              "scan": {"files": [{"rel": "2024/May/a.jpg"}, {"rel": "2024/May/b.jpg"}]},
              "plan": {"moves": [{"from": "2024/May/a.jpg", "to": "2024/May/Beach/a.jpg"}]},
              "collections": [)" +
             collection.arg("Beach", "BEA") + "," + collection.arg("Lisbon", "LIS") + "]}}}",
         "--out", dir.filePath("refine.png"), "--texts"},
        120'000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The lines are joined and searched, so the sentence may be part of a longer text.
    QVERIFY2(run.lines().join('\n').contains("They go in the first one, Beach."),
             qPrintable(run.lines().join('\n')));
  }

  void aRecordTheDecoderRefusesFailsItsScene() {
    // The two runs share the whole record except for the verdict put in at %1, so a difference in
    // outcome can come from nothing else.
    const QString record = R"({"record": {"jobId": "j", "date": "2026-03-04T10:15:00Z",
        "camera": "Blue cam", "media": 1, "copied": 1, "alreadyPresent": 0, "bytes": 1,
        "verdict": %1, "copies": ["A"]}})";
    // The value sits under the key "reason", and the decoder wants "_0", as in the second run. The
    // scene must be refused with status 2, not drawn with a verdict missing.
    const SnapshotRun refused =
        runSnapshot({"--scene", "last-run-strip", "--fixture",
                     record.arg(R"({"notSafe": {"reason": {"nothingVerified": {}}}})"), "--out",
                     dir.filePath("strip.png")},
                    120'000);
    QCOMPARE(refused.exitCode, 2);
    // The message has to name the place of the bad record. It is counted as the first of a list,
    // although the fixture gives a single object.
    QVERIFY2(refused.err.contains("record[0]"), qPrintable(refused.err));
    const SnapshotRun taken =
        runSnapshot({"--scene", "last-run-strip", "--fixture",
                     record.arg(R"({"notSafe": {"_0": {"nothingVerified": {}}}})"), "--out",
                     dir.filePath("strip.png"), "--texts", "--check-layout"},
                    120'000);
    QVERIFY2(taken.exitCode == 0, qPrintable(taken.err + taken.lines().join('\n')));
    // Beyond the status, an accepted record must lead to more than one printed line.
    QVERIFY2(taken.lines().size() > 1, qPrintable(taken.lines().join('\n')));
  }
};

// The test needs no GUI application of its own: the scenes are drawn in the snapshot process, and
// QImage reads and compares the pictures without one.
QTEST_GUILESS_MAIN(SnapshotToolTest)
#include "snapshot_tool_test.moc"
