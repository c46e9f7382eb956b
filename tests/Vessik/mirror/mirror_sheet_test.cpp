// The mirror sheet drawn by vessik-snapshot over stand-in models: every scene in both
// appearances, the buttons by stage, and what the cards and arrows say.
#include <QFile>
#include <QTemporaryDir>

#include "../snapshot_run.hpp"
#include "app_test.hpp"
#include "support/program_path.hpp"

namespace {

using vessik::app::test::runSnapshot;
using vessik::app::test::SnapshotRun;

// Draws one scene and returns the run's exit code and printed lines. The picture goes to a
// temporary folder that is deleted on return, so tests judge only what was printed. The fixture is
// passed straight through and may be a file path or inline JSON; extra inputs go last on the
// command line.
SnapshotRun draw(const QString& scene, const QString& fixture, const QString& appearance = "light",
                 const QStringList& inputs = {}) {
  QTemporaryDir dir;
  return runSnapshot(QStringList{"--scene", scene, "--fixture", fixture, "--appearance", appearance,
                                 "--accessible", "--out", dir.filePath("out.png"),
                                 "--check-layout"} +
                     inputs);
}

QString fixture(const QString& name) {
  return QString(vessik::build_tree::besideProgram(VESSIK_MIRROR_FIXTURES)) + "/" + name;
}

}  // namespace

class MirrorSheetTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void everySceneDrawsInBothAppearances() {
    const QStringList sheets = {"pick.json",          "comparing.json", "compared.json",
                                "compared-step.json", "copying.json",   "done.json",
                                "nodrives.json"};
    for (const char* appearance : {"light", "dark"}) {
      for (const QString& name : sheets) {
        const SnapshotRun drawn = draw("mirror-sheet", fixture(name), appearance);
        QVERIFY2(drawn.exitCode == 0, qPrintable(name));
        // value(0) gives an empty string when nothing was printed, so a silent run fails the
        // comparison instead of reading past the end.
        QCOMPARE(drawn.lines().value(0), QString("size 780x640"));
      }
      QCOMPARE(draw("drive-card", "{\"side\":1}", appearance).exitCode, 0);
      QCOMPARE(draw("comparison-column", "{\"side\":2}", appearance).exitCode, 0);
      QCOMPARE(draw("arrow-column", "{}", appearance).exitCode, 0);
      // A total of 0 is the edge case here: the gauge has no whole to take a share of, yet must
      // still draw.
      QCOMPARE(draw("room-gauge", "{\"free\":5,\"total\":0}", appearance).exitCode, 0);
    }
  }

  // Lines in present must match in full, wording and figures included. Those in absent are
  // prefixes, so "a11y: Copy" rules out a copy button whatever counts or drive names follow it.
  void buttonsFollowTheStage() {
    struct Case {
      QString fixture;
      QStringList present, absent;
    } cases[] = {
        {"pick.json", {"a11y: Close", "a11y: Compare"}, {"a11y: Stop"}},
        {"comparing.json", {"a11y: Stop", "a11y: Keep working", "a11y: Reading Travel Drive"}, {}},
        {"compared.json", {"a11y: Close", "a11y: Copy 14 to Travel Drive and 3 to Studio SSD"}, {}},
        {"compared-step.json",
         {"a11y: Close", "a11y: They already hold the same files."},
         {"a11y: Copy"}},
        {"done.json",
         {"a11y: Compare again", "a11y: Done",
          "a11y: 14 files copied to Travel Drive and checked. Studio SSD is as it was."},
         {}},
    };
    // A failed QVERIFY2 returns from the whole test, so later cases are not tried; the message
    // names the fixture and the line to show which case it was.
    for (const Case& c : cases) {
      const SnapshotRun drawn = draw("mirror-sheet", fixture(c.fixture));
      for (const QString& line : c.present)
        QVERIFY2(drawn.lines().contains(line), qPrintable(c.fixture + ": " + line));
      for (const QString& line : c.absent)
        for (const QString& got : drawn.lines())
          QVERIFY2(!got.startsWith(line), qPrintable(c.fixture + ": " + got));
    }
  }

  // The scene still has to draw with exit code 0: lack of room is a state the sheet explains, not
  // an error. Checking for the sentence alone would not do, since a copy button could stand beside
  // it.
  void noRoomLeavesOutTheCopyButtonAndSaysWhy() {
    const SnapshotRun drawn = draw("mirror-sheet", fixture("no-room.json"));
    QCOMPARE(drawn.exitCode, 0);
    QVERIFY(
        drawn.lines().contains("a11y: B needs 1.0 MB and has 1.0 KB free. Free up space there, or "
                               "mirror to a bigger drive."));
    for (const QString& line : drawn.lines())
      QVERIFY2(!line.startsWith("a11y: Copy"), qPrintable(line));
    // Files at the top of a drive are listed under "/"; one side lacking files: 0 in grey.
    QVERIFY(drawn.lines().contains("a11y: /, 1"));
    QVERIFY(drawn.lines().contains("a11y: 0 files to the left"));
  }

  // The column has seven folders. Closed, it lists the fifth but not the sixth, and the button's 7
  // counts all of them, not just the hidden ones. Open, it reaches the seventh and the button
  // offers the way back.
  void aSixthFolderBringsTheListButton() {
    const SnapshotRun closed = draw("comparison-column", fixture("column.json"));
    QCOMPARE(closed.exitCode, 0);
    QVERIFY(closed.lines().contains("a11y: Show all 7 folders"));
    QVERIFY(closed.lines().contains("a11y: 2024/Shoot 5, 2"));
    QVERIFY(!closed.lines().contains("a11y: 2024/Shoot 6, 2"));
    QVERIFY(closed.lines().contains(
        "a11y: 2 files share a name with a different file here; both are kept."));
    // The open state comes from its own fixture; no button is pressed here.
    const SnapshotRun open = draw("comparison-column", fixture("column-open.json"));
    QVERIFY(open.lines().contains("a11y: Show fewer"));
    QVERIFY(open.lines().contains("a11y: 2024/Shoot 7, 2"));
  }

  // Once done, a drive that received copies counts what the mirror placed there; one that did
  // not keeps the comparison's figures.
  void aDoneMirrorCountsWhatItCopied() {
    // The fixture is read as text so that the second case can be made from it by replacement. A
    // replace that finds nothing changes nothing and reports no error, so the patterns must keep
    // to the exact spacing of done.json.
    QFile file(fixture("done.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString done = QString::fromUtf8(file.readAll());
    // In the second case two of three clips reach the first drive, so its count goes from 1204 to
    // 1206 and its copied figure from 3 files, 450 MB to 2 files, 300 MB. The total still reads
    // 812 GB, as so small a gain is lost in rounding. The second drive shows 994 files in both
    // cases.
    struct Case {
      QString name, fixture;
      QStringList shown;
    } cases[] = {
        {"one way",
         done,
         {"994 files \u00b7 640 GB", "1204 files \u00b7 812 GB", "14 files \u00b7 59 MB",
          "3 files \u00b7 450 MB"}},
        // Both ways, one clip of three failing on its way to the first drive.
        {"both ways, one failed",
         QString(done)
             .replace(R"("direction": "toSecond")", R"("direction": "both")")
             .replace(R"("copiedToA": 0)", R"("copiedToA": 2)")
             .replace(R"("failed": [])",
                      R"("failed": [{"sourcePath": "Clips/C0001.mp4", "copy": 1}])"),
         {"1206 files \u00b7 812 GB", "2 files \u00b7 300 MB", "994 files \u00b7 640 GB"}},
    };
    // Each case is written to a file of its own, because the edited text exists only in memory.
    // The temporary folder is declared inside the loop and so outlasts the drawing that reads from
    // it.
    for (const Case& c : cases) {
      QTemporaryDir dir;
      const QString path = dir.filePath("done.json");
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(c.fixture.toUtf8());
      // Closing flushes the text to disk before the snapshot opens the file.
      out.close();
      const SnapshotRun drawn = draw("mirror-sheet", path, "light", {"--texts"});
      QVERIFY2(drawn.exitCode == 0, qPrintable(c.name));
      for (const QString& text : c.shown)
        QVERIFY2(drawn.texts().contains(text),
                 qPrintable(c.name + ": " + text + " in " + drawn.texts().join(" | ")));
    }
    // The unedited fixture mirrors to the second drive only, so the left arrow says 0 even though
    // the comparison found 3 files for that side.
    const SnapshotRun oneWay = draw("mirror-sheet", fixture("done.json"));
    QVERIFY(oneWay.lines().contains("a11y: 14 files to the right"));
    QVERIFY(oneWay.lines().contains("a11y: 0 files to the left"));
  }

  void pressesAndKeysReachTheModel() {
    struct Case {
      QString fixture;
      QStringList inputs, calls;
    } cases[] = {
        {"pick.json", {"--press", "Compare"}, {"call: compare()"}},
        {"pick.json", {"--key", "Esc"}, {"call: close()"}},
        {"pick.json", {"--press", "Close"}, {"call: close()"}},
        {"compared.json", {"--key", "Return"}, {"call: copy()"}},
        {"comparing.json", {"--press", "Stop"}, {"call: stop()"}},
        // Without two drives Compare is disabled: pressing it does nothing.
        {"nodrives.json", {"--press", "Compare"}, {}},
    };
    for (const Case& c : cases) {
      const SnapshotRun drawn =
          draw("mirror-sheet", fixture(c.fixture), "light", c.inputs + QStringList{"--calls"});
      QVERIFY2(drawn.exitCode == 0, qPrintable(c.fixture + " " + c.inputs.join(' ')));
      // Keeps just the logged calls and property writes, since the accessible lines are printed in
      // the same output.
      QStringList calls;
      for (const QString& line : drawn.lines())
        if (line.startsWith("call: ") || line.startsWith("set: ")) calls << line;
      // The whole list is compared, so an extra call, a stray property write or a different order
      // fails too. For nodrives.json the empty list means that nothing at all may be logged.
      QVERIFY2(calls == c.calls, qPrintable(c.inputs.join(' ') + " gave " + calls.join(" | ")));
    }
  }
};

VESSIK_APP_TEST_MAIN(MirrorSheetTest)
#include "mirror_sheet_test.moc"
