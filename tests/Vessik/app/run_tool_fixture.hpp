/*
 * Launches the tool as a child process and turns what it prints into values a test can query. The
 * test class must set dir first, because path, write and run resolve names against it. Input files
 * are laid down next, then run points the tool's settings and store into that folder and returns a
 * Result, whose methods filter the printed lines by key.
 */
#pragma once
// Runs vessik-app-tool run in a temporary folder of its own and reads the JSON lines it prints.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "../tool_status.hpp"
#include "support/program_path.hpp"

class RunToolFixture {
 protected:
  // Null until the test class fills it; replacing it deletes the previous folder and its files.
  std::unique_ptr<QTemporaryDir> dir;

  struct Result {
    int code = -1;
    QList<QJsonObject> lines;
    QString err;
    /// The lines holding key, in order.
    QList<QJsonObject> with(const QString& key) const {
      QList<QJsonObject> out;
      for (const QJsonObject& line : lines)
        if (line.contains(key)) out.append(line);
      return out;
    }
    QJsonObject lastLine() const { return lines.isEmpty() ? QJsonObject() : lines.last(); }
    /// The last line's "end" object.
    QJsonObject end() const { return lastLine()["end"].toObject(); }
    /// When the stage first became stage; -1 when it never did.
    double stageAt(const QString& stage) const {
      for (const QJsonObject& line : with("stage"))
        if (line["stage"].toString() == stage) return line["t"].toDouble();
      return -1;
    }
    QStringList toasts() const {
      QStringList out;
      for (const QJsonObject& line : with("toast"))
        if (!line["toast"].isNull()) out.append(line["toast"].toString());
      return out;
    }
    /// Each job started, as "kind@t".
    QStringList jobs() const {
      QStringList out;
      for (const QJsonObject& line : with("job"))
        out.append(line["job"].toObject()["kind"].toString() + "@" +
                   QString::number(line["t"].toDouble()));
      return out;
    }
  };

  Result run(const QStringList& args) {
    QProcess process;
    // Starts from the real environment and replaces only the XDG folders, so the user's own
    // settings stay out of the run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", path("config"));
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("XDG_CACHE_HOME", path("cache"));
    process.setProcessEnvironment(env);
    process.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL),
                  QStringList{"run", "--store", path("store")} + args);
    process.waitForFinished(60000);
    Result result;
    result.code = vessik::app::test::statusOf(process);
    result.err = QString::fromUtf8(process.readAllStandardError());
    // The newline that ends the output leaves an empty last piece, hence the check. Text that is
    // not JSON becomes an empty object, which no key matches.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) result.lines.append(QJsonDocument::fromJson(line).object());
    return result;
  }

  QString path(const QString& name) const { return dir->filePath(name); }

  // Returns void because QVERIFY leaves its function with a bare return.
  void write(const QString& name, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path(name)).path());
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
};
