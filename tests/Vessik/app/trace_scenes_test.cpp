// The trace views' snapshot scenes, through vessik-snapshot: the glow's border and shadow are
// drawn in the worker's colour only while the trace is on, and the badge and the feed read as
// their words.

#include <QColor>
#include <QCoreApplication>
#include <QTest>
#include <cstdlib>

#include "../snapshot_run.hpp"

namespace {

using vessik::app::test::runScene;
using vessik::app::test::SnapshotRun;

// On the dark page, whose colour the probes tell the element from.
SnapshotRun snapshot(const QString& scene, const QString& fixture, const QStringList& more = {}) {
  return runScene(scene, fixture, "dark", more);
}

QColor probed(const QString& out, const QString& point) {
  for (const QString& line : out.split('\n')) {
    if (line.startsWith(point + " ")) return QColor(line.section(' ', 1, 1));
  }
  return QColor();
}

// Cyan and magenta both carry far more blue than the dark greys beneath them.
bool tinted(const QColor& c) { return c.blue() - c.green() > 20 || c.blue() - c.red() > 40; }

// Anything but the dark page colour (#0B0B0C) around the element.
bool offCanvas(const QColor& c) {
  return std::abs(c.red() - 0x0B) + std::abs(c.green() - 0x0B) + std::abs(c.blue() - 0x0C) > 12;
}

}  // namespace

class TraceScenesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void glowIsDrawnOnlyWhileTheTraceIsOn_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("off") << R"({"worker": "code", "live": true, "traceOn": false})" << false;
    QTest::newRow("no worker") << R"({"worker": "", "live": true, "traceOn": true})" << false;
    QTest::newRow("code, settled")
        << R"({"worker": "code", "live": false, "traceOn": true})" << true;
    QTest::newRow("agent, live") << R"({"worker": "agent", "live": true, "traceOn": true})" << true;
  }
  void glowIsDrawnOnlyWhileTheTraceIsOn() {
    QFETCH(QString, fixture);
    QFETCH(bool, drawn);
    // The element spans 40..240 × 40..100: a point on its top edge and one just outside it.
    const SnapshotRun run = snapshot("glow", fixture, {"--probe", "140,40", "--probe", "140,37"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(tinted(probed(run.out, "140,40")), drawn);
    QCOMPARE(offCanvas(probed(run.out, "140,37")), drawn);
  }

  void badgeAndFeedReadAsTheirWords() {
    SnapshotRun run = snapshot("tag", R"({"worker": "agent"})", {"--accessible"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains("a11y: AGENT"));
    run = snapshot("feed",
                   R"({"moments": [{"worker": "agent", "text": "Worded the plan"},
                                   {"worker": "code", "text": "Planned 120 clips"}]})",
                   {"--accessible"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("a11y: CODE: Planned 120 clips"), qPrintable(run.out));
    run = snapshot("feed", R"({"traceOn": false, "moments": []})", {"--accessible"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(!run.out.contains("a11y:"), qPrintable(run.out));
  }
};

QTEST_GUILESS_MAIN(TraceScenesTest)
#include "trace_scenes_test.moc"
