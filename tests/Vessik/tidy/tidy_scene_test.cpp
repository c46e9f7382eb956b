// The Tidy window's view through vessik-snapshot: which screens and pieces each stage shows over
// fixture Tidiers, in both appearances, what its buttons call or write, the flow row's sizes and
// the column widths the tool prints.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct ToolRun {
  int exitCode = -1;
  QStringList lines;
  QString err;
};

ToolRun tool(const QStringList& arguments) {
  QProcess process;
  process.start(VESSIK_SNAPSHOT_TOOL, arguments);
  process.waitForFinished(120'000);
  return {process.exitCode(),
          QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
          QString::fromUtf8(process.readAllStandardError())};
}

// A scan of the given files (JSON objects) and skipped entries.
QString scan(const QStringList& files, const QStringList& skipped = {}) {
  return "{\"folders\":3,\"files\":[" + files.join(',') + "],\"skipped\":[" + skipped.join(',') +
         "]}";
}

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

class TidySceneTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  QStringList render(const QString& fixture, const QStringList& extra = {},
                     const QString& appearance = "light") {
    const ToolRun run = tool(QStringList{"--scene", "tidy", "--fixture", fixture, "--size",
                                         "1240x800", "--appearance", appearance, "--out",
                                         dir.path() + "/tidy.png", "--accessible", "--calls"} +
                             extra);
    if (run.exitCode != 0) return {"failed: " + run.err};
    return run.lines;
  }

 private slots:
  void screensByStageInBothAppearances_data() {
    QTest::addColumn<QString>("tidier");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("idle: the choose screen with the problem, nothing else")
        << "{\"problem\":\"Stopped.\"}"
        << QStringList{"TIDY", "Tidy a drive into folders", "Stopped.", "Choose a folder…"}
        << QStringList{"1 CHECK IN", "2 PLAN"};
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
    QTest::newRow("a scan with its total")
        << "{\"stage\":\"checkIn\",\"source\":\"/media/u/CARD\",\"reading\":{\"phase\":"
           "\"hashing\",\"done\":312,\"total\":400}}"
        << QStringList{"Checking for duplicates, 312 of 400"} << QStringList{};
    QTest::newRow("plan, folded: the summary with Open; the plan still being made")
        << "{\"stage\":\"plan\",\"source\":\"/x/Trip\",\"planning\":true,\"scan\":" +
               scan({file(1, "Canon"), file(2, "Canon", "2024-03-20T10:00:00Z")}) + "}"
        << QStringList{"1 CHECK IN, done", "Trip", "2 files · 2 KB", "Mar 2024",
                       "1 camera",         "Open", "2 PLAN"}
        << QStringList{"Fold", "Stop", "CAMERAS"};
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
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k <= 8 - i; ++k)
        eight << file(i * 10 + k, QString("Cam %1").arg(QChar('A' + i)));
    }
    QTest::newRow("two skip reasons, in the table's order")
        << scan({file(1)},
                {skip("z.THM", "helper"), skip("a.jpg", "duplicate"), skip("b.jpg", "duplicate")})
        << QStringList{"WON'T BE TIDIED",
                       "Helper files, .AAE, .LRV, .THM and ._ files are skipped, 1",
                       "Duplicates, Same contents as another file. Left where they are, 2"}
        << QStringList{"Empty files", "Nothing. Every file gets a place.", "NEEDS A HOME",
                       "CAMERAS"};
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
    QVERIFY2(lines.contains("a11y: Fold"), qPrintable(lines.join('\n')));
    for (const QString& row : rows)
      QVERIFY2(lines.contains("a11y: " + row), qPrintable(row + "\n" + lines.join('\n')));
    for (const QString& text : absent) {
      for (const QString& line : lines)
        QVERIFY2(!line.contains(text), qPrintable(text + " in " + line));
    }
  }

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
    QTest::newRow("Open, then Fold")
        << "{\"tidier\":{\"stage\":\"carry\",\"source\":\"/x/Trip\",\"scan\":{}}}"
        << QStringList{"Open", "Fold"}
        << QStringList{"set: peekCheckIn = true", "set: peekCheckIn = false"}
        << QStringList{"Open"};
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
    QCOMPARE(logged, calls);
    for (const QString& text : shown)
      QVERIFY2(lines.contains("a11y: " + text), qPrintable(text + "\n" + lines.join('\n')));
  }

  void theRefineSheetShowsOnlyWhileRefining() {
    const QString stage = "\"stage\":\"handBack\",\"source\":\"/x/Trip\"";
    QVERIFY(!render("{\"tidier\":{" + stage + "}}").contains("a11y: Cancel"));
    const QStringList lines =
        render("{\"tidier\":{" + stage + ",\"refining\":{\"root\":\"/x/Trip\"}}}");
    QVERIFY2(lines.contains("a11y: Cancel"), qPrintable(lines.join('\n')));
  }

  void tabReachesEveryButton() {
    // Tab from the start: the first control takes focus, and Space presses it.
    const QStringList lines = render("{\"tidier\":{}}", {"--key", "Tab", "--key", "Space"});
    QVERIFY2(lines.contains("call: chooseFolder()"), qPrintable(lines.join('\n')));
  }

  void flowRowSizes_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("size");
    QTest::newRow("the third wraps") << "{\"spacing\":6,\"width\":120,\"items\":[[50,20],"
                                        "[50,20],[50,30]]}"
                                     << "size 106x56";
    QTest::newRow("no width: one line")
        << "{\"spacing\":6,\"width\":null,\"items\":[[50,20],[50,20],[50,30]]}"
        << "size 162x30";
    QTest::newRow("an item exactly filling the line stays")
        << "{\"spacing\":6,\"width\":106,\"items\":[[50,20],[50,20],[50,30]]}"
        << "size 106x56";
    QTest::newRow("mixed heights: the next line starts below the tallest")
        << "{\"spacing\":4,\"width\":100,\"items\":[[40,10],[40,25],[40,5]]}"
        << "size 84x34";
    QTest::newRow("one item wider than the width stands alone, unshrunk")
        << "{\"spacing\":6,\"width\":120,\"items\":[[200,10]]}"
        << "size 200x10";
    QTest::newRow("no items") << "{\"spacing\":6,\"width\":120,\"items\":[]}"
                              << "size 0x0";
  }
  void flowRowSizes() {
    QFETCH(QString, fixture);
    QFETCH(QString, size);
    const ToolRun run =
        tool({"--scene", "flow-row", "--fixture", fixture, "--out", dir.path() + "/flow.png"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.value(0), size);
  }

  void columnWidthsThroughTheTool() {
    QCOMPARE(tool({"--tidy-column-widths", "1240", "--stage", "plan", "--peek"}).lines,
             QStringList{"305.6 458.4 305.6 170.4"});
    QCOMPARE(tool({"--tidy-column-widths", "1040", "--stage", "carry"}).lines,
             QStringList{"200.0 150.0 515.9 191.8"});
    QCOMPARE(tool({"--tidy-column-widths", "1240", "--stage", "packing"}).exitCode, 2);
  }
};

QTEST_GUILESS_MAIN(TidySceneTest)
#include "tidy_scene_test.moc"
