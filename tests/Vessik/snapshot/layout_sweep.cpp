// Every window's screens through vessik-snapshot --check-layout: in both appearances, at the
// window's minimum and default sizes, with the fixtures the tests use and with long labels. A
// fault the views still have is excused only by a line of the tool's known-layout-faults.txt;
// a line that no case matches any more fails, so the table shrinks as faults are mended.
// VESSIK_LAYOUT_PNGS=<folder> keeps the pictures for a look.
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "../snapshot_run.hpp"
#include "support/program_path.hpp"
#include "sweep_cases.hpp"

namespace {

using vessik::app::test::runSnapshot;
using vessik::app::test::SnapshotRun;
using Case = vessik::app::test::SweepCase;

}  // namespace

class LayoutSweep : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void everyScreenFitsInBothAppearancesAndBothSizes() {
    QTemporaryDir temporary;
    const QString pngs = qEnvironmentVariable("VESSIK_LAYOUT_PNGS", temporary.path());
    QDir().mkpath(pngs);
    const std::vector<Case> all = vessik::app::test::Sweep().cases();
    // One after another through the test's one snapshot process, four pictures each.
    std::vector<std::pair<const Case*, SnapshotRun>> results;
    for (const Case& c : all) {
      const QString fixture = temporary.filePath(c.name + ".json");
      QFile file(fixture);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(c.fixture.toUtf8());
      file.close();
      const QStringList arguments{
          "--scene",
          c.scene,
          "--case",
          c.name,
          "--fixture",
          fixture,
          "--appearance",
          "light",
          "--size",
          c.window.min,
          "--out",
          pngs + "/" + c.name + ".png",
          "--check-layout",
          "--texts",
          "--variants",
          "dark@" + c.window.min + ",light@" + c.window.normal + ",dark@" + c.window.normal};
      results.emplace_back(&c, runSnapshot(arguments, 300'000));
    }

    QStringList faults, problems;
    QSet<int> excused;
    static const QRegularExpression knownLine("^vessik-snapshot: layout-known (\\d+)");
    for (const auto& [c, result] : results) {
      if (result.exitCode != 0 && result.exitCode != 3) {
        problems << c->name + ": exit " + QString::number(result.exitCode) + ": " + result.err;
        continue;
      }
      for (const QString& line : result.lines())
        if (line.startsWith("layout")) faults << c->name + " " + line;
      for (const QString& line : result.err.split('\n')) {
        const QRegularExpressionMatch known = knownLine.match(line);
        if (known.hasMatch()) excused.insert(known.captured(1).toInt());
      }
      for (const QString& text : c->shows)
        if (!result.texts().contains(text))
          problems << c->name + ": does not show \"" + text + "\"";
      for (const QString& text : c->hides)
        if (result.texts().contains(text)) problems << c->name + ": shows \"" + text + "\"";
    }
    // Each on a line of its own: a failure's message is cut short.
    for (const QString& line : problems + faults) qInfo().noquote() << line;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QVERIFY2(faults.isEmpty(), qPrintable("layout faults (mend them, or list them in "
                                          "tools/vessik-snapshot/known-layout-faults.txt):\n" +
                                          faults.join('\n')));
    // Every line of the table still stands for a fault some case shows.
    QFile table(vessik::build_tree::besideProgram(VESSIK_KNOWN_LAYOUT_FAULTS));
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(table.readAll()).split('\n');
    // Lines naming a scene rather than a case stand for what other tests draw (a kit piece
    // drawn narrow): those tests keep them.
    QSet<QString> swept;
    for (const Case& c : all) swept << c.name;
    QStringList stale;
    for (int i = 0; i < lines.size(); ++i) {
      const QString line = lines[i].trimmed();
      if (line.isEmpty() || line.startsWith('#')) continue;
      if (!swept.contains(line.section(' ', 0, 0))) continue;
      if (!excused.contains(i + 1)) stale << QString("line %1: %2").arg(i + 1).arg(line);
    }
    QVERIFY2(stale.isEmpty(), qPrintable("known-layout-faults.txt lines no case shows any more "
                                         "(delete them):\n" +
                                         stale.join('\n')));
  }
};

QTEST_GUILESS_MAIN(LayoutSweep)
#include "layout_sweep.moc"
