#pragma once
// Runs vessik-snapshot (VESSIK_SNAPSHOT_TOOL) for the tests that draw scenes and read what it
// printed.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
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

/// The tool started once with --batch for all the runs of a test program: starting it and its
/// QML for each scene cost more than most scenes' drawing. A run is one line of its arguments;
/// what it printed ends with the tool's end line on each stream. The tool is told to end when
/// the application object goes. VESSIK_SNAPSHOT_BATCH=0 starts a process for each run instead.
class SnapshotBatch {
 public:
  static bool enabled() {
    return QCoreApplication::instance() && qEnvironmentVariable("VESSIK_SNAPSHOT_BATCH") != "0";
  }

  static SnapshotBatch& shared() {
    static SnapshotBatch batch;
    return batch;
  }

  SnapshotRun run(const QStringList& arguments, int timeoutMs, std::optional<int> expected) {
    const QString name = "vessik-snapshot " + arguments.join(' ');
    SnapshotRun run;
    if (!tool_ && !start(name)) return run;
    const QDeadlineTimer deadline(timeoutMs);
    tool_->write(
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    QByteArray out, err;
    const std::optional<int> status = readToEnd(QProcess::StandardOutput, out, deadline);
    const std::optional<int> errStatus =
        status ? readToEnd(QProcess::StandardError, err, deadline) : std::nullopt;
    if (!errStatus) {
      // It died, left or hangs: a failure as for a process of its own; the next run starts anew.
      const bool running = tool_->state() != QProcess::NotRunning;
      if (running) {
        tool_->kill();
        tool_->waitForFinished();
      }
      tool_->setReadChannel(QProcess::StandardOutput);
      out += tool_->readAll();
      err += tool_->readAllStandardError();
      tool_.reset();
      run.out = QString::fromUtf8(out);
      run.err = QString::fromUtf8(err);
      QTest::qVerify(false, running ? "finished" : "exitStatus() == NormalExit",
                     qPrintable(name + (running ? ": did not finish" : ": died")), __FILE__,
                     __LINE__);
      return run;
    }
    run.exitCode = *status;
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(err);
    if (expected && run.exitCode != *expected) {
      QTest::qVerify(false, "exitCode() == expected",
                     qPrintable(name + ": exit status " + QString::number(run.exitCode)), __FILE__,
                     __LINE__);
    }
    return run;
  }

 private:
  bool start(const QString& name) {
    if (!stopsWithTheApp_) {
      qAddPostRoutine([] { shared().stop(); });
      stopsWithTheApp_ = true;
    }
    tool_ = std::make_unique<QProcess>();
    tool_->start(vessik::build_tree::besideProgram(VESSIK_SNAPSHOT_TOOL), {"--batch"});
    if (tool_->waitForStarted()) return true;
    QTest::qVerify(false, "started", qPrintable(name + ": " + tool_->errorString()), __FILE__,
                   __LINE__);
    tool_.reset();
    return false;
  }

  void stop() {
    if (!tool_) return;
    tool_->closeWriteChannel();
    if (!tool_->waitForFinished()) {
      tool_->kill();
      tool_->waitForFinished();
    }
    tool_.reset();
  }

  // Reads one stream up to the tool's end line and gives the status it names; nothing when the
  // tool ended or the time ran out first.
  std::optional<int> readToEnd(QProcess::ProcessChannel channel, QByteArray& into,
                               const QDeadlineTimer& deadline) {
    // The tool's batchEnd line.
    static const QByteArray end = "vessik-snapshot: batch run ended with status ";
    tool_->setReadChannel(channel);
    for (;;) {
      into += tool_->readAll();
      qsizetype at = 0;
      if (!into.startsWith(end)) {
        at = into.indexOf("\n" + end);
        if (at >= 0) ++at;  // past the newline that ends the run's last line
      }
      const qsizetype lineEnd = at >= 0 ? into.indexOf('\n', at) : -1;
      if (lineEnd >= 0) {
        bool ok = false;
        const int status = into.mid(at + end.size(), lineEnd - at - end.size()).toInt(&ok);
        into.truncate(at);
        if (ok) return status;
        return std::nullopt;
      }
      if (tool_->state() == QProcess::NotRunning || deadline.hasExpired()) return std::nullopt;
      tool_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
  }

  std::unique_ptr<QProcess> tool_;
  bool stopsWithTheApp_ = false;
};

inline SnapshotRun runSnapshot(const QStringList& arguments, int timeoutMs = 60'000) {
  if (SnapshotBatch::enabled()) return SnapshotBatch::shared().run(arguments, timeoutMs, {});
  QProcess tool;
  startSnapshot(tool, arguments);
  return finishSnapshot(tool, timeoutMs);
}

/// runSnapshot for a run that must succeed: another status records a failure.
inline SnapshotRun runSnapshotOk(const QStringList& arguments, int timeoutMs = 60'000) {
  if (SnapshotBatch::enabled()) return SnapshotBatch::shared().run(arguments, timeoutMs, 0);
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
