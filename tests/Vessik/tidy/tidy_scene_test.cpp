// The Tidy window's view through vessik-snapshot: which screens and pieces each stage shows over
// fixture Tidiers, in both appearances, what its buttons call or write, the flow row's sizes and
// the column widths the tool prints.

#include <QTemporaryDir>
#include <QTest>

#include "../snapshot_run.hpp"

namespace {

using vessik::app::test::runSnapshot;
using vessik::app::test::SnapshotRun;

// Every run here checks the layout too.
SnapshotRun tool(const QStringList& arguments) {
  return runSnapshot(arguments + QStringList{"--check-layout"}, 120'000);
}

// A scan of the given files (JSON objects) and skipped entries.
QString scan(const QStringList& files, const QStringList& skipped = {}) {
  // The folder count is fixed at 3 whatever files are passed; "files in 3 folders" in the findings
  // table relies on it. The strings are joined without escaping, so names must hold no quotes or
  // backslashes.
  return "{\"folders\":3,\"files\":[" + files.join(',') + "],\"skipped\":[" + skipped.join(',') +
         "]}";
}

// An empty date or camera leaves its key out of the JSON altogether, which is how a test makes a
// file without one: file(1, {}, {}) gives just rel and size. The fixed size of 1000 makes two
// files add up to "2 KB".
QString file(int n, const QString& camera = {}, const QString& date = "2024-03-05T10:00:00Z") {
  QString out = QString("{\"rel\":\"f%1.jpg\",\"size\":1000").arg(n);
  if (!date.isEmpty()) out += ",\"date\":\"" + date + "\"";
  if (!camera.isEmpty()) out += ",\"camera\":\"" + camera + "\"";
  return out + "}";
}

QString skip(const QString& rel, const QString& reason) {
  return "{\"rel\":\"" + rel + "\",\"reason\":\"" + reason + "\",\"size\":10}";
}

}  // namespace

// Each test hands the tool a JSON fixture and judges the lines it prints: "a11y: " for a piece on
// screen, "popup: " for one in a popup, "call: " for a call to the Tidier and "set: " for a
// property written. Qt Test pairs a slot with the one of the same name ending in _data and runs it
// once for each row, so the two must be renamed together.
class TidySceneTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  // Renders the whole window and returns the printed lines; extra goes last and carries the
  // presses and keys. A failed run comes back as one "failed: " line with the tool's error output,
  // so a test looking for an expected text fails and prints the reason along with the lines.
  QStringList render(const QString& fixture, const QStringList& extra = {},
                     const QString& appearance = "light") {
    const SnapshotRun run = tool(QStringList{"--scene", "tidy", "--fixture", fixture, "--size",
                                             "1240x800", "--appearance", appearance, "--out",
                                             dir.path() + "/tidy.png", "--accessible", "--calls"} +
                                 extra);
    if (run.exitCode != 0) return {"failed: " + run.err};
    return run.lines();
  }

 private Q_SLOTS:
  void screensByStageInBothAppearances_data() {
    QTest::addColumn<QString>("tidier");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("idle: the choose screen with the problem, nothing else")
        << "{\"problem\":\"Stopped.\"}"
        << QStringList{"TIDY", "Tidy a drive into folders", "Stopped.", "Choose a folder…"}
        << QStringList{"1 CHECK IN", "2 PLAN"};
    // A total of 0 means it isn't known yet, so the text says "3 files" without an "of". The
    // columns not reached yet show their captions.
    QTest::newRow("a scan before its total: the count alone, Stop, captions")
        << "{\"stage\":\"checkIn\",\"source\":\"/media/u/CARD\",\"reading\":{\"phase\":"
           "\"reading\",\"done\":3,\"total\":0}}"
        << QStringList{"TIDY · CARD",
                       "Reading dates and cameras, 3 files",
                       "Stop",
                       "1 CHECK IN",
                       "3 PREVIEW",
                       "Opens when I've looked.",
                       "The new folders, before anything is written.",
                       "A receipt for every file.",
                       "Just looking. Nothing changes in CARD."}
        << QStringList{"Choose a folder…", "Fold", "Open"};
    // Another phase changes the sentence, and a known total adds "of 400".
    QTest::newRow("a scan with its total")
        << "{\"stage\":\"checkIn\",\"source\":\"/media/u/CARD\",\"reading\":{\"phase\":"
           "\"hashing\",\"done\":312,\"total\":400}}"
        << QStringList{"Checking for duplicates, 312 of 400"} << QStringList{};
    // The summary is worked out from the scan: 2 × 1000 bytes is 2 KB, both dates fall in March
    // 2024, and both files name the same camera. Stop is absent although planning is on, because
    // it belongs to the reading of a folder.
    QTest::newRow("plan, folded: the summary with Open; the plan still being made")
        << "{\"stage\":\"plan\",\"source\":\"/x/Trip\",\"planning\":true,\"scan\":" +
               scan({file(1, "Canon"), file(2, "Canon", "2024-03-20T10:00:00Z")}) + "}"
        << QStringList{"1 CHECK IN, done", "Trip", "2 files · 2 KB", "Mar 2024",
                       "1 camera",         "Open", "2 PLAN"}
        << QStringList{"Fold", "Stop", "CAMERAS"};
    // In place, the move takes over the third column and no separate fourth step is counted as
    // done; the next row checks that the new title waits for the carry and isn't there while
    // planning.
    QTest::newRow("carry in place: two checks, MOVE")
        << "{\"stage\":\"carry\",\"mode\":\"inPlace\",\"source\":\"/x/Trip\"}"
        << QStringList{"1 CHECK IN, done", "2 PLAN, done", "3 MOVE"}
        << QStringList{"3 PREVIEW", "3 CARRY", "4 HAND BACK, done"};
    QTest::newRow("plan in place still previews")
        << "{\"stage\":\"plan\",\"mode\":\"inPlace\",\"source\":\"/x/Trip\"}"
        << QStringList{"3 PREVIEW"} << QStringList{"3 MOVE"};
    QTest::newRow("hand back without a summary: the caption")
        << "{\"stage\":\"handBack\",\"source\":\"/x/Trip\"}"
        << QStringList{"1 CHECK IN, done", "2 PLAN, done", "3 CARRY, done",
                       "A receipt for every file."}
        << QStringList{"HandBack"};
  }
  void screensByStageInBothAppearances() {
    QFETCH(QString, tidier);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    for (const char* appearance : {"light", "dark"}) {
      const QStringList lines = render("{\"tidier\":" + tidier + "}", {}, appearance);
      // Looks for a whole line, not a part of one, so "1 CHECK IN" and "1 CHECK IN, done" are
      // different texts. That is why a title without its ", done" can stand in the absent column.
      for (const QString& text : shown)
        QVERIFY2(lines.contains("a11y: " + text), qPrintable(text + "\n" + lines.join('\n')));
      for (const QString& text : absent)
        QVERIFY2(!lines.contains("a11y: " + text), qPrintable(text + " is shown"));
    }
  }

  void findingsOfAScan_data() {
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("absent");
    QStringList eight;
    // Camera i gets 9 - i files: Cam A 9, Cam B 8, down to Cam F 4, Cam G 3 and Cam H 2. The
    // counts all differ, so which six have the most is never a tie. Since k stays below 10, i * 10
    // + k gives every file its own name.
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k <= 8 - i; ++k)
        eight << file(i * 10 + k, QString("Cam %1").arg(QChar('A' + i)));
    }
    // The two duplicates share one row with the count 2. The one real file has a date and no
    // camera, so neither the list of files that need a home nor the cameras appear.
    QTest::newRow("two skip reasons, in the table's order")
        << scan({file(1)},
                {skip("z.THM", "helper"), skip("a.jpg", "duplicate"), skip("b.jpg", "duplicate")})
        << QStringList{"WON'T BE TIDIED",
                       "Helper files, .AAE, .LRV, .THM and ._ files are skipped, 1",
                       "Duplicates, Same contents as another file. Left where they are, 2"}
        << QStringList{"Empty files", "Nothing. Every file gets a place.", "NEEDS A HOME",
                       "CAMERAS"};
    // Neither file has a date, so the tile for the years is left out and both are counted under
    // "No date taken".
    QTest::newRow("nothing skipped; no dates: two tiles and every file needs a home")
        << scan({file(1, {}, {}), file(2, {}, {})}, {})
        << QStringList{"Nothing. Every file gets a place.", "NEEDS A HOME",
                       "No date taken, Nothing inside says when, 2", "2, files in 3 folders",
                       "2 KB, in all"}
        << QStringList{", by date taken", "Helper files"};
    QTest::newRow("eight cameras: the six with most files")
        << scan(eight) << QStringList{"CAMERAS", "Cam A, 9", "Cam F, 4", "2024, by date taken"}
        << QStringList{"Cam G", "Cam H"};
  }
  void findingsOfAScan() {
    QFETCH(QString, scan);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, absent);
    const QStringList lines = render(
        "{\"tidier\":{\"stage\":\"plan\",\"source\":\"/x/Trip\","
        "\"scan\":" +
        scan + "},\"peekCheckIn\":true}");
    // The column is folded at the plan stage unless peekCheckIn opens it. Fold on screen proves
    // that it is open; in a folded column the absent texts below would be missing for the wrong
    // reason.
    QVERIFY2(lines.contains("a11y: Fold"), qPrintable(lines.join('\n')));
    for (const QString& row : rows)
      QVERIFY2(lines.contains("a11y: " + row), qPrintable(row + "\n" + lines.join('\n')));
    // Here a part of a line is enough to fail, unlike in the stage test above: the absent texts
    // are fragments such as ", by date taken", and "Cam G" would appear as "Cam G, 3".
    for (const QString& text : absent) {
      for (const QString& line : lines)
        QVERIFY2(!line.contains(text), qPrintable(text + " in " + line));
    }
  }

  // The presses of a row happen in order within one run, and the shown texts are judged after the
  // last of them.
  void buttonsCallTheTidierOrSetTheViewsState_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Choose") << "{\"tidier\":{}}" << QStringList{"Choose a folder…"}
                            << QStringList{"call: chooseFolder()"} << QStringList{};
    QTest::newRow("Stop the scan")
        << "{\"tidier\":{\"stage\":\"checkIn\",\"source\":\"/x/Trip\",\"reading\":{}}}"
        << QStringList{"Stop"} << QStringList{"call: stop()"} << QStringList{};
    // Open is expected again at the end: the view really folds back after the second press instead
    // of only reporting the write.
    QTest::newRow("Open, then Fold")
        << "{\"tidier\":{\"stage\":\"carry\",\"source\":\"/x/Trip\",\"scan\":{}}}"
        << QStringList{"Open", "Fold"}
        << QStringList{"set: peekCheckIn = true", "set: peekCheckIn = false"}
        << QStringList{"Open"};
    // While checking in, this column is the current one and stays open whatever peekCheckIn says,
    // so the findings are still there after Fold.
    QTest::newRow("Fold while checking in only hides Fold")
        << "{\"tidier\":{\"stage\":\"checkIn\",\"source\":\"/x/Trip\",\"scan\":{}},"
           "\"peekCheckIn\":true}"
        << QStringList{"Fold"} << QStringList{"set: peekCheckIn = false"}
        << QStringList{"Nothing. Every file gets a place."};
    QTest::newRow("the refine sheet's Cancel ends the refine")
        << "{\"tidier\":{\"stage\":\"handBack\",\"source\":\"/x/Trip\",\"refining\":{\"root\":"
           "\"/x/Trip\"}}}"
        << QStringList{"Cancel"} << QStringList{"set: refining = null"} << QStringList{};
  }
  void buttonsCallTheTidierOrSetTheViewsState() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, presses);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, shown);
    QStringList extra;
    for (const QString& press : presses) extra << "--press" << press;
    const QStringList lines = render(fixture, extra);
    QStringList logged;
    for (const QString& line : lines)
      if (line.startsWith("call: ") || line.startsWith("set: ")) logged << line;
    // Compares the full list in order, so a call too many or in the wrong order fails as well as a
    // missing one.
    QCOMPARE(logged, calls);
    for (const QString& text : shown)
      QVERIFY2(lines.contains("a11y: " + text), qPrintable(text + "\n" + lines.join('\n')));
  }

  void planPreviewAndCarryScreens_data() {
    QTest::addColumn<QString>("fixture");
    // These are raw arguments for the tool rather than button names, so that a row can mix keys,
    // focus, typing and presses in a set order.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("calls");
    const QString trip = "\"source\":\"/x/Trip\",\"target\":\"/x/Trip tidied\"";
    // Two files from folders a and b meet in 2024/2024-05-May and one from the top goes to
    // Undated. That gives three files to copy, a landing with 2 files, and the note that 2 folders
    // gather into 1.
    const QString plan3 =
        "\"plan\":{\"source\":\"/x/Trip\",\"target\":\"/x/Trip tidied\",\"foldersBefore\":2,"
        "\"foldersAfter\":3,\"moves\":[{\"from\":\"a/1.jpg\",\"to\":\"2024/2024-05-May/1.jpg\","
        "\"size\":10},{\"from\":\"b/2.jpg\",\"to\":\"2024/2024-05-May/2.jpg\",\"size\":10},"
        "{\"from\":\"3.jpg\",\"to\":\"Undated/3.jpg\",\"kind\":\"undated\",\"size\":10}]}";
    QString cameras;
    // Seven cameras, Cam 0 to Cam 6, with one undated file each. Rows that use them set undated to
    // "folder", so the question about undated files is already answered.
    for (int i = 0; i < 7; ++i)
      cameras +=
          QString(i ? "," : "") + QString("{\"rel\":\"c%1.jpg\",\"camera\":\"Cam %1\"}").arg(i);
    // As long as the question is open there is no go button, not even one for 0 files. The press
    // writes the answer as the string "folder", the value that the rows below start with.
    QTest::newRow("the undated question: no go row; an answer is written")
        << "{\"tidier\":{\"stage\":\"plan\"," + trip +
               ",\"scan\":{\"files\":[{\"rel\":\"a/IMG_1.jpg\"}]}}}"
        << QStringList{"--press", "Put them in Undated"}
        << QStringList{"1 file has no date taken. Where should it go?", "IMG_1.jpg"}
        << QStringList{"Copy 0 files"} << QStringList{"set: undated = \"folder\""};
    // Return and the button lead to the same call, so carry() is expected twice. The fixture
    // Tidier records the call but stays at the plan stage, which is why the button is still there
    // for the second one.
    QTest::newRow("a plan to copy: the go button, Return presses it")
        << "{\"tidier\":{\"stage\":\"plan\",\"undated\":\"folder\"," + trip + "," + plan3 +
               ",\"scan\":{}}}"
        << QStringList{"--key", "Return", "--press", "Copy 3 files"}
        << QStringList{"Copy 3 files",
                       "Nothing is copied until you press this.",
                       "2024 / 2024-05-May / 1.jpg",
                       "Trip tidied",
                       "Change",
                       "Now, 2 folders, 0 files loose at the top",
                       "After, 3 folders, by month",
                       "▾ 2024/2024-05-May, 2",
                       "2 folders gather into 1, a and b become 2024-05-May"}
        << QStringList{} << QStringList{"call: carry()", "call: carry()"};
    // Takes the same key and press as the row above, with planning set: the plan may be about to
    // change, so neither of them may reach carry().
    QTest::newRow("while planning the go button waits")
        << "{\"tidier\":{\"stage\":\"plan\",\"undated\":\"folder\",\"planning\":true," + trip +
               "," + plan3 + "}}"
        << QStringList{"--key", "Return", "--press", "Copy 3 files"} << QStringList{}
        << QStringList{} << QStringList{};
    // The reason becomes part of the option's accessible text, so a screen reader says why it
    // can't be chosen. Change is absent because tidying in place has no target to pick.
    QTest::newRow("in place where the folder can't change")
        << "{\"tidier\":{\"stage\":\"plan\",\"mode\":\"inPlace\",\"writable\":false," + trip + "}}"
        << QStringList{}
        << QStringList{"Reorganize in place, Not here: Vessik can't change this folder.",
                       "Move 0 files"}
        << QStringList{"Change"} << QStringList{};
    // Each typed letter is passed on at once, so "AB" makes two calls, first with "A" and then
    // with "AB". The chips stop after the sixth camera, Cam 5.
    QTest::newRow("seven cameras: six chips; a chip's edit goes through setPrefix")
        << "{\"tidier\":{\"stage\":\"plan\",\"undated\":\"folder\"," + trip +
               ",\"scan\":{\"files\":[" + cameras + "]}}}"
        << QStringList{"--focus", "Prefix for Cam 0", "--type", "AB"}
        << QStringList{"Prefix for Cam 0", "Prefix for Cam 5", "August", "08"}
        << QStringList{"Prefix for Cam 6"}
        << QStringList{"call: setPrefix(\"Cam 0\", \"A\")", "call: setPrefix(\"Cam 0\", \"AB\")"};
    // Kept names need no prefixes, and filing by place makes no month folders, so both sets of
    // controls go. The checkbox starts on, so pressing it writes false.
    QTest::newRow("kept names and filing by place: no chips, no month style")
        << "{\"tidier\":{\"stage\":\"plan\",\"undated\":\"folder\",\"keepNames\":true,"
           "\"layout\":\"place\"," +
               trip + ",\"scan\":{\"files\":[" + cameras + "]}}}"
        << QStringList{"--press", "Keep the original names"} << QStringList{"The original names"}
        << QStringList{"Prefix for Cam 0", "August"} << QStringList{"set: keepNames = false"};
    // "now" is fixed 30 s after "started", so the time left doesn't depend on the clock of the
    // machine running the test. Pause stays Pause after its press, because the fixture Tidier only
    // records the call.
    QTest::newRow("the carry: count, detail, file, Pause")
        << "{\"tidier\":{\"stage\":\"carry\"," + trip + "," + plan3 +
               ",\"carrying\":{\"done\":3,\"total\":10,\"bytesDone\":1000000000,"
               "\"bytesTotal\":4000000000,\"current\":\"2024/IMG_0001.JPG\",\"to\":"
               "\"2024/2024-05-01/IMG_0001.JPG\"},\"started\":\"2024-05-03T10:00:00Z\","
               "\"now\":\"2024-05-03T10:00:30Z\"}}"
        << QStringList{"--press", "Pause", "--press", "Stop"}
        << QStringList{"3 of 10 files", "IMG_0001.JPG, → 2024/2024-05-01",
                       "3 files",       "Copy to a new folder",
                       "By month",      "Camera prefixes"}
        << QStringList{"Resume"} << QStringList{"call: pause()", "call: stop()"};
    // Without any progress the count reads 0 of 1 files, the fallback that the carryCount tests
    // check.
    QTest::newRow("paused: Resume")
        << "{\"tidier\":{\"stage\":\"carry\",\"paused\":true," + trip + "}}"
        << QStringList{"--press", "Resume"} << QStringList{"0 of 1 files"} << QStringList{"Pause"}
        << QStringList{"call: resume()"};
    QTest::newRow("hand back: the tally")
        << "{\"tidier\":{\"stage\":\"handBack\"," + trip + "," + plan3 +
               ",\"summary\":{\"placed\":3}}}"
        << QStringList{} << QStringList{"Copied and checked", "3 of 3"} << QStringList{}
        << QStringList{};
  }
  void planPreviewAndCarryScreens() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, calls);
    for (const char* appearance : {"light", "dark"}) {
      const QStringList lines = render(fixture, actions, appearance);
      for (const QString& text : shown)
        QVERIFY2(lines.contains("a11y: " + text), qPrintable(text + "\n" + lines.join('\n')));
      for (const QString& text : absent)
        QVERIFY2(!lines.contains("a11y: " + text), qPrintable(text + " is shown"));
      QStringList logged;
      for (const QString& line : lines)
        if (line.startsWith("call: ") || line.startsWith("set: ")) logged << line;
      QCOMPARE(logged, calls);
    }
  }

  // Nine moves go to nine folders, d0 to d8, with one file in each. The eighth, d7, is the last
  // one shown at first, and d8 is the one held back until the button is pressed.
  void theFolderListShowsEightThenAll() {
    QString moves;
    for (int i = 0; i < 9; ++i)
      moves +=
          QString(i ? "," : "") + QString("{\"from\":\"f%1.jpg\",\"to\":\"d%1/f%1.jpg\"}").arg(i);
    const QString fixture =
        "{\"tidier\":{\"stage\":\"plan\",\"undated\":\"folder\","
        "\"source\":\"/x/Trip\",\"plan\":{\"moves\":[" +
        moves + "]}}}";
    QStringList lines = render(fixture);
    QVERIFY2(lines.contains("a11y: Show all 9 folders"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("a11y: ▾ d7, 1") && !lines.contains("a11y: ▾ d8, 1"));
    lines = render(fixture, {"--press", "Show all 9 folders"});
    QVERIFY2(lines.contains("a11y: Show fewer"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("a11y: ▾ d8, 1"));
    // The view keeps this as state of its own, so the press appears as a write and not as a call
    // to the Tidier.
    QVERIFY(lines.contains("set: showAllFolders = true"));
  }

  void theRefineSheetShowsOnlyWhileRefining() {
    const QString stage = "\"stage\":\"handBack\",\"source\":\"/x/Trip\"";
    // Both renders use the same stage, so the refining object alone decides whether the sheet
    // opens. Cancel is looked for under "popup: ", which tells the sheet's own button from the
    // window's pieces.
    QVERIFY(!render("{\"tidier\":{" + stage + "}}").contains("popup: Cancel"));
    const QStringList lines =
        render("{\"tidier\":{" + stage + ",\"refining\":{\"root\":\"/x/Trip\"}}}");
    QVERIFY2(lines.contains("popup: Cancel"), qPrintable(lines.join('\n')));
  }

  void theHandBackInBothAppearances_data() {
    QTest::addColumn<QString>("tidier");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("calls");
    // 300 files of one day, moved into "2024/May": worth splitting.
    QStringList files, moves;
    // Files and moves share the index, so every move's "from" matches a scanned file's "rel" and
    // its date can be looked up. One shared date gives "300 files over 1 days" for the folder May.
    for (int i = 0; i < 300; ++i) {
      files << QString("{\"rel\":\"in/f%1.jpg\",\"date\":\"2024-05-03T10:00:00Z\"}").arg(i);
      moves << QString("{\"from\":\"in/f%1.jpg\",\"to\":\"2024/May/f%1.jpg\"}").arg(i);
    }
    // The piece common to the three rows, left without its closing brace: each row appends its own
    // summary and closes the object. Target and source are the same folder, as they are for a tidy
    // in place.
    const QString head =
        "\"stage\":\"handBack\",\"source\":\"/x/Trip\",\"mode\":\"inPlace\","
        "\"now\":\"2024-05-03T10:00:00Z\",\"plan\":{\"target\":\"/x/Trip\","
        "\"foldersAfter\":1,\"moves\":[" +
        moves.join(',') + "]},\"scan\":{\"files\":[" + files.join(',') + "]}";
    // Four presses make five calls, since "Tidy another folder…" first starts over and then opens
    // the folder chooser. Refine passes on the suggested folder's path, 2024/May, while the row on
    // screen shows its last part alone.
    QTest::newRow("in place: receipt, Undo, a suggestion and its Refine")
        << "{" + head +
               ",\"summary\":{\"mode\":\"inPlace\",\"placed\":300,\"runId\":\"r\","
               "\"removedFolders\":[\"in\"]}}"
        << QStringList{"Refine", "Undo", "Show in the file manager", "Tidy another folder…"}
        << QStringList{"300 files are in 1 folders.",
                       "Every move logged. All 300 files are accounted for.",
                       "Moved, 300",
                       "Empty folders removed, Undo puts them back, 1",
                       "COULD SPLIT FURTHER",
                       "May, 300 files over 1 days",
                       "Refine another folder…",
                       "Save the receipt…"}
        << QStringList{"Numbered"}
        << QStringList{"call: refineTidied(\"2024/May\")", "call: undo()", "call: revealTidied()",
                       "call: startOver()", "call: chooseFolder()"};
    // The summary has no mode of its own, so the receipt reads as a copy, "Copied and checked",
    // though the Tidier's mode is inPlace: the summary decides, and with it whether there is an
    // Undo. The two failures have the same reason and so share one row with the count 2; 298 + 2
    // make up the 300. Refining without a suggestion passes null for the folder.
    QTest::newRow("failures: the warning, one reason; a copy has no Undo")
        << "{" + head +
               ",\"summary\":{\"placed\":298,\"failed\":{\"in/f1.jpg\":\"No room left\","
               "\"in/f2.jpg\":\"No room left\"}}}"
        << QStringList{"Refine another folder…"}
        << QStringList{"2 files couldn't be placed. They're where they were.",
                       "Couldn't be placed, No room left, 2", "Copied and checked, 298"}
        << QStringList{"Undo"} << QStringList{"call: refineTidied(null)"};
    // undoneCount replaces the receipt's table with the two sentences. Undo goes too, since the
    // files are already back, but the receipt can still be saved.
    QTest::newRow("undone: the sentences, no table, no suggestions")
        << "{" + head + ",\"summary\":{\"mode\":\"inPlace\",\"placed\":300},\"undoneCount\":300}"
        << QStringList{}
        << QStringList{"300 files are back where they were.",
                       "The folders Vessik made are gone, and the ones it emptied are back.",
                       "Save the receipt…"}
        << QStringList{"Moved, 300", "Undo", "COULD SPLIT FURTHER"} << QStringList{};
  }
  void theHandBackInBothAppearances() {
    QFETCH(QString, tidier);
    QFETCH(QStringList, presses);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, calls);
    QStringList extra;
    for (const QString& press : presses) extra << "--press" << press;
    for (const char* appearance : {"light", "dark"}) {
      const QStringList lines = render("{\"tidier\":" + tidier + "}", extra, appearance);
      for (const QString& text : shown)
        QVERIFY2(lines.contains("a11y: " + text), qPrintable(text + "\n" + lines.join('\n')));
      for (const QString& text : absent)
        QVERIFY2(!lines.contains("a11y: " + text), qPrintable(text + " is shown"));
      // filter() matches a part of a line, so the heading is checked by its start, whatever
      // follows, and must be there exactly once.
      QVERIFY2(lines.filter("a11y: TIDIED · ").size() == 1, qPrintable(lines.join('\n')));
      QStringList logged;
      for (const QString& line : lines)
        if (line.startsWith("call: ") || line.startsWith("set: ")) logged << line;
      QCOMPARE(logged, calls);
    }
  }

  // The tidy-column scene draws one column's content as the window does, nothing of the others.
  void eachColumnAloneInBothAppearances_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("calls");
    // One finished tidy in place serves two columns: column 4 reads the summary from it, and
    // column 1 the scan.
    const QString handBack =
        "\"stage\":\"handBack\",\"source\":\"/x/Trip\",\"mode\":\"inPlace\","
        "\"now\":\"2024-05-03T10:00:00Z\",\"scan\":" +
        scan({file(1, "Canon")}) +
        ",\"plan\":{\"target\":\"/x/Trip\",\"foldersAfter\":1,\"moves\":[{\"from\":"
        "\"f1.jpg\",\"to\":\"2024/f1.jpg\"}]},\"summary\":{\"mode\":\"inPlace\","
        "\"placed\":1,\"runId\":\"r\"}";
    // Trip and Open belong to the folded check-in of column 1, so their absence shows that column
    // 4 is drawn by itself.
    QTest::newRow("column 4: the hand back")
        << "{\"column\":4,\"width\":360,\"height\":700,\"tidier\":{" + handBack + "}}"
        << QStringList{"Undo"}
        << QStringList{"Every move logged. All 1 files are accounted for.", "Moved, 1"}
        << QStringList{"Trip", "Open"} << QStringList{"call: undo()"};
    // After the press the findings replace the summary, and Open gives way to Fold. "Moved, 1"
    // would come from column 4.
    QTest::newRow("column 1: the folded check-in, Open opens it")
        << "{\"column\":1,\"tidier\":{" + handBack + "}}" << QStringList{"Open"}
        << QStringList{"Trip", "CAMERAS", "Canon, 1", "Fold"} << QStringList{"Moved, 1", "Open"}
        << QStringList{"set: peekCheckIn = true"};
    QTest::newRow("column 3 while checking in: its caption")
        << "{\"column\":3,\"tidier\":{\"stage\":\"checkIn\",\"source\":\"/x/Trip\"}}"
        << QStringList{} << QStringList{"The new folders, before anything is written."}
        << QStringList{"Opens when I've looked.", "Stop"} << QStringList{};
  }
  void eachColumnAloneInBothAppearances() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, presses);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, calls);
    // Built here rather than through render(), which is tied to the "tidy" scene and the window's
    // size. The exit code is therefore checked below, before any line is read.
    QStringList arguments{"--scene",      "tidy-column", "--fixture",
                          fixture,        "--out",       dir.path() + "/column.png",
                          "--accessible", "--calls"};
    for (const QString& press : presses) arguments << "--press" << press;
    for (const char* appearance : {"light", "dark"}) {
      const SnapshotRun run = tool(arguments + QStringList{"--appearance", appearance});
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      for (const QString& text : shown)
        QVERIFY2(run.lines().contains("a11y: " + text),
                 qPrintable(text + "\n" + run.lines().join('\n')));
      for (const QString& text : absent)
        QVERIFY2(!run.lines().contains("a11y: " + text), qPrintable(text + " is shown"));
      QStringList logged;
      for (const QString& line : run.lines())
        if (line.startsWith("call: ") || line.startsWith("set: ")) logged << line;
      QCOMPARE(logged, calls);
    }
  }

  void theRefineSheetsStates_data() {
    QTest::addColumn<QString>("refining");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("calls");
    // One file lies at the top and three in 2024/May. The plan below moves two of those three, so
    // c.jpg stays behind: that is the "1 stay at the top" in the After line and the "Split 2
    // files" on the button.
    const QString scan =
        "\"scan\":{\"files\":[{\"rel\":\"top.jpg\"},{\"rel\":\"2024/May/a.jpg\"},"
        "{\"rel\":\"2024/May/b.jpg\"},{\"rel\":\"2024/May/c.jpg\"}]}";
    const QString plan =
        "\"folder\":\"2024/May\",\"split\":\"day\",\"plan\":{\"moves\":["
        "{\"from\":\"2024/May/a.jpg\",\"to\":\"2024/May/03/a.jpg\"},"
        "{\"from\":\"2024/May/b.jpg\",\"to\":\"2024/May/04/b.jpg\"}]}";
    // Ends with a comma, so a row must put another field right behind it.
    const QString root = "\"root\":\"/x/Trip\",";
    // Return does nothing while the folder is being read: the one write expected comes from
    // Cancel. The line that asks for a folder waits for a scan, since there are no rows to pick
    // from before that.
    QTest::newRow("reading: Nothing to split, Cancel ends it")
        << "{" + root + "\"working\":true,\"reading\":{\"done\":3,\"total\":10}}"
        << QStringList{"--key", "Return", "--press", "Cancel"}
        << QStringList{"Nothing to split", "Cancel"} << QStringList{"Pick a folder on the left."}
        << QStringList{"set: refining = null"};
    // The button is pressed by its label with the count, "May, 3", but the call gets the folder's
    // whole path, so two folders called May stay apart.
    QTest::newRow("choosing without a plan: rows, the pick line; a row picks its folder")
        << "{" + root + scan + "}" << QStringList{"--press", "May, 3"}
        << QStringList{"(top), 1", "May, 3", "Pick a folder on the left."}
        << QStringList{"Split by"} << QStringList{"call: chooseRefineFolder(\"2024/May\")"};
    // The expected list follows the actions: Return applies the split, "Photos and videos" asks
    // for another kind of split under the name "type", and Escape writes the same null as Cancel
    // does.
    QTest::newRow("choosing with a plan: Return splits, Escape cancels")
        << "{" + root + scan + "," + plan + "}"
        << QStringList{"--key", "Return", "--press", "Photos and videos", "--key", "Escape"}
        << QStringList{"Split May into 2 folders, one for each day.", "Now, 1 folder, 3 files",
                       "After, 2 folders, 2 files, 1 stay at the top",
                       "Sort's collections, Sort this folder first", "Split 2 files into 2 folders"}
        << QStringList{"Done"}
        << QStringList{"call: applyRefining()", "call: chooseRefineSplit(\"type\")",
                       "set: refining = null"};
    // The plan is there, yet the expected list is empty: while the split runs, neither Return nor
    // the split button nor another choice of split may start anything.
    QTest::newRow("applying: only Cancel")
        << "{" + root + scan + "," + plan + ",\"working\":true}"
        << QStringList{"--key",   "Return", "--press", "Split 2 files into 2 folders",
                       "--press", "Day"}
        << QStringList{"Cancel"} << QStringList{} << QStringList{};
    // The done line takes its 2 files from "placed", and the Now line still shows the folder as it
    // was before the split, with 3 files. Done takes Cancel's place and closes the sheet with the
    // same write.
    QTest::newRow("applied: the done line; Show, Undo and Done")
        << "{" + root + scan + "," + plan + ",\"done\":{\"placed\":2},\"before\":3}"
        << QStringList{"--press", "Show in the file manager", "--press", "Undo", "--press", "Done"}
        << QStringList{"Split. 2 files moved into 2 folders.", "Now, 1 folder, 3 files"}
        << QStringList{"Cancel"}
        << QStringList{"call: revealRefined()", "call: undoRefining()", "set: refining = null"};
    QTest::newRow("a problem is shown; the sheet stays usable")
        << "{" + root + scan + ",\"problem\":\"The folder isn't there. Is the drive plugged in?\"}"
        << QStringList{} << QStringList{"The folder isn't there. Is the drive plugged in?"}
        << QStringList{} << QStringList{};
  }
  void theRefineSheetsStates() {
    QFETCH(QString, refining);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, calls);
    for (const char* appearance : {"light", "dark"}) {
      const SnapshotRun run =
          tool(QStringList{"--scene", "refine-sheet", "--fixture",
                           "{\"tidier\":{\"refining\":" + refining + "}}", "--size", "980x600",
                           "--appearance", appearance, "--out", dir.path() + "/refine.png",
                           "--accessible", "--texts", "--calls"} +
               actions);
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      QStringList seen;
      // With both --accessible and --texts a text can come under different prefixes, so the part
      // up to the first ": " is cut off and either kind counts. The calls further down are
      // collected from the uncut lines, because they are told apart by that very prefix.
      for (const QString& line : run.lines()) seen << line.mid(line.indexOf(": ") + 2);
      for (const QString& text : shown)
        QVERIFY2(seen.contains(text), qPrintable(text + "\n" + run.lines().join('\n')));
      for (const QString& text : absent)
        QVERIFY2(!seen.contains(text), qPrintable(text + " is shown"));
      QStringList logged;
      for (const QString& line : run.lines())
        if (line.startsWith("call: ") || line.startsWith("set: ")) logged << line;
      QCOMPARE(logged, calls);
    }
  }

  // The folder column's fill keeps inside the sheet's rounded outline: at the sheet's top left
  // corner (980 × 600 at the middle of 1040 × 680) the scrim shows, on its left edge the outline.
  void theRefineSheetsFolderColumnKeepsItsCornersAndOutline() {
    // The sheet starts at x = (1040 - 980) / 2 = 30 and y = (680 - 600) / 2 = 40. The probe at
    // 31,41 is one pixel in from that corner, where the rounding cuts the sheet away, 30,320 is on
    // the left edge far below the corner, and 40,320 is ten pixels inside the column.
    const struct {
      const char* appearance;
      QString surface;
    } looks[] = {{"light", "#FFFFFF"}, {"dark", "#151517"}};
    for (const auto& look : looks) {
      const SnapshotRun run =
          tool({"--scene", "refine-sheet", "--fixture",
                R"({"tidier":{"refining":{"root":"/x/T"}}})", "--size", "1040x680", "--appearance",
                look.appearance, "--out", dir.path() + "/refine-corner.png", "--probe", "31,41",
                "--probe", "30,320", "--probe", "40,320"});
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      // This probe shows that the column really has the surface colour listed for the appearance.
      // The two after it only ask for some other colour, so they would mean nothing if that value
      // were out of date.
      QVERIFY2(run.lines().contains("40,320 " + look.surface), qPrintable(run.lines().join('\n')));
      QVERIFY2(!run.lines().contains("31,41 " + look.surface), qPrintable(run.lines().join('\n')));
      QVERIFY2(!run.lines().contains("30,320 " + look.surface), qPrintable(run.lines().join('\n')));
    }
  }

  void tabReachesEveryButton() {
    // Tab from the start: the first control takes focus, and Space presses it.
    const QStringList lines = render("{\"tidier\":{}}", {"--key", "Tab", "--key", "Space"});
    QVERIFY2(lines.contains("call: chooseFolder()"), qPrintable(lines.join('\n')));
  }

  void flowRowSizes_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("size");
    // 50 + 6 + 50 = 106 fits in 120, but a third item would need 162, so it starts a second line:
    // the height is 20 + 6 + 30 = 56. The reported width is that of the widest line, 106, not the
    // 120 on offer.
    QTest::newRow("the third wraps") << "{\"spacing\":6,\"width\":120,\"items\":[[50,20],"
                                        "[50,20],[50,30]]}"
                                     << "size 106x56";
    // 3 × 50 and two gaps of 6 make 162, and the tallest item sets the height of 30.
    QTest::newRow("no width: one line")
        << "{\"spacing\":6,\"width\":null,\"items\":[[50,20],[50,20],[50,30]]}"
        << "size 162x30";
    // Two items and their gap take exactly the 106 there are, so the limit is inclusive; wrapping
    // at equality would put every item on its own line.
    QTest::newRow("an item exactly filling the line stays")
        << "{\"spacing\":6,\"width\":106,\"items\":[[50,20],[50,20],[50,30]]}"
        << "size 106x56";
    // 40 + 4 + 40 = 84 fits, and a third item would make 128. The first line is as tall as its
    // tallest item, so the height is 25 + 4 + 5 = 34.
    QTest::newRow("mixed heights: the next line starts below the tallest")
        << "{\"spacing\":4,\"width\":100,\"items\":[[40,10],[40,25],[40,5]]}"
        << "size 84x34";
    // The height of 10 shows that no empty line is left above an item that is too wide; with one,
    // the gap would be added.
    QTest::newRow("one item wider than the width stands alone, unshrunk")
        << "{\"spacing\":6,\"width\":120,\"items\":[[200,10]]}"
        << "size 200x10";
    QTest::newRow("no items") << "{\"spacing\":6,\"width\":120,\"items\":[]}"
                              << "size 0x0";
  }
  void flowRowSizes() {
    QFETCH(QString, fixture);
    QFETCH(QString, size);
    const SnapshotRun run =
        tool({"--scene", "flow-row", "--fixture", fixture, "--out", dir.path() + "/flow.png"});
    QCOMPARE(run.exitCode, 0);
    // value(0) gives an empty string when nothing was printed, so the comparison fails with a
    // message instead of reading past the end of the list.
    QCOMPARE(run.lines().value(0), size);
  }

  void columnWidthsThroughTheTool() {
    // One width for each of the four columns, and here they add up to the full 1240. The numbers
    // are compared as printed, with one decimal, so a change in rounding or format fails too.
    QCOMPARE(tool({"--tidy-column-widths", "1240", "--stage", "plan", "--peek"}).lines(),
             QStringList{"305.6 458.4 305.6 170.4"});
    QCOMPARE(tool({"--tidy-column-widths", "1040", "--stage", "carry"}).lines(),
             QStringList{"200.0 150.0 515.9 191.8"});
    // "packing" is no stage: the tool has to refuse it with exit code 2 rather than print widths
    // for some default.
    QCOMPARE(tool({"--tidy-column-widths", "1240", "--stage", "packing"}).exitCode, 2);
  }
};

// Guiless is enough, since the drawing happens in the tool and this program just reads its output.
// The .moc file has to be included below because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
QTEST_GUILESS_MAIN(TidySceneTest)
#include "tidy_scene_test.moc"
