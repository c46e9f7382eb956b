#pragma once
// Runs vessik-snapshot (VESSIK_SNAPSHOT_TOOL) for the tests that draw scenes and read what it
// printed.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "support/program_path.hpp"
#include "tool_status.hpp"

namespace vessik::app::test {

/// What one run of the tool printed; exitCode -1 when it did not finish in time or died (the
/// failure recorded: no command of the tool may die).
struct SnapshotRun {
  int exitCode = -1;
  QString out;
  QString err;

  /// The lines it printed, empty ones left out.
  QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }

  /// What the scene shows, from the "text: …" lines --texts asks for.
  QStringList texts() const {
    QStringList shown;
    for (const QString& line : out.split('\n'))
      if (line.startsWith("text: ")) shown << line.mid(6);
    return shown;
  }
};

/// Starts the tool; for callers that set up the process first or run a few at once.
inline void startSnapshot(QProcess& tool, const QStringList& arguments) {
  tool.start(vessik::build_tree::besideProgram(VESSIK_SNAPSHOT_TOOL), arguments);
}

/// Waits for a started tool and reads what it printed. With `expected`, another status records a
/// failure too (for helpers whose caller does not look).
inline SnapshotRun finishSnapshot(QProcess& tool, int timeoutMs,
                                  std::optional<int> expected = std::nullopt) {
  tool.waitForFinished(timeoutMs);
  SnapshotRun run;
  run.exitCode = statusOf(tool, expected);
  run.out = QString::fromUtf8(tool.readAllStandardOutput());
  run.err = QString::fromUtf8(tool.readAllStandardError());
  return run;
}

inline SnapshotRun runSnapshot(const QStringList& arguments, int timeoutMs = 60'000) {
  QProcess tool;
  startSnapshot(tool, arguments);
  return finishSnapshot(tool, timeoutMs);
}

/// runSnapshot for a run that must succeed: another status records a failure.
inline SnapshotRun runSnapshotOk(const QStringList& arguments, int timeoutMs = 60'000) {
  QProcess tool;
  startSnapshot(tool, arguments);
  return finishSnapshot(tool, timeoutMs, 0);
}

/// Draws `scene` over a fixture given as JSON text, its layout checked. The fixture and the
/// picture stay in a folder of the test program's, named after the scene.
inline SnapshotRun runScene(const QString& scene, const QString& fixture, const QString& appearance,
                            const QStringList& more = {}) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(scene + ".json");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(fixture.toUtf8());
  file.close();
  return runSnapshot(QStringList{"--scene", scene, "--fixture", path, "--appearance", appearance,
                                 "--out", dir.filePath(scene + ".png"), "--check-layout"} +
                     more);
}

}  // namespace vessik::app::test
