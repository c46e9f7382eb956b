// vessik-app-tool shell: the app built offscreen over a store folder, one JSON line per op; and
// where the app looks for its resources.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "../tool_status.hpp"
#include "Vessik/app/resources.hpp"
#include "support/program_path.hpp"

// Each call of run() starts the real tool as a child process. Ops given in one call share one app,
// whereas separate calls share just the files in the store folder, which lasts for the whole
// class.
class ShellToolTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  // Returns one object per line printed. Passing exitCode hands the status to the caller; leaving
  // it null makes any status but 0 a failure.
  QList<QJsonObject> run(const QStringList& ops, int* exitCode = nullptr) {
    QProcess process;
    process.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL),
                  QStringList{"shell", "--store", dir.path()} + ops);
    process.waitForFinished(60000);
    // A caller that does not ask for the status expects 0.
    const int status =
        vessik::app::test::statusOf(process, exitCode ? std::nullopt : std::optional<int>(0));
    if (exitCode) *exitCode = status;
    QList<QJsonObject> lines;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
      // Output ends in a newline, so the split leaves an empty last piece, which is skipped. A
      // line that is not JSON becomes an empty object and still counts.
      if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
  }

  // The file is closed on return, so its text is on disk before the tool starts.
  void write(const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

 private Q_SLOTS:
  void opsPrintOneLineEachInOrder() {
    write("setup.json", R"({"onboarded": true, "name": "Pip"})");
    write("runs.json", R"({"copies": [{"label": "B", "volumeUUID": "U2", "path": "x"},
                                      {"label": "A", "volumeUUID": "U1", "path": "y"}],
                           "cameras": [{"key": "k1", "presetID": "gopro", "name": "GoPro",
                                        "prefix": "GP_", "folderPattern": "{year}",
                                        "mode": "askFirst", "runs": 1}],
                           "placeNames": {"p": "Home"}})");
    // Starts at a value that no expectation matches, so a status never filled in cannot pass.
    int code = -1;
    const QList<QJsonObject> lines =
        run({"screen", "sorted", "sorted", "providers", "replay-setup", "commands"}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0]["screen"].toString(), QString("desk"));
    QCOMPARE(lines[1]["place"].toString(), QString("all"));
    QCOMPARE(lines[1]["raised"].toInt(), 1);
    // The count runs on within one process, so the second op reports 2.
    QCOMPARE(lines[2]["raised"].toInt(), 2);
    // The ids come out sorted, though the file lists U2 first.
    QCOMPARE(lines[3]["copyVolumeUUIDs"].toArray(), (QJsonArray{"U1", "U2"}));
    QCOMPARE(lines[3]["savedPrefixes"].toObject()["gopro"].toString(), QString("GP_"));
    QCOMPARE(lines[3]["historyPlaceNames"].toObject()["p"].toString(), QString("Home"));
    // Replaying clears the onboarded flag, which the commands op after it then reflects.
    QCOMPARE(lines[4]["screen"].toString(), QString("onboarding"));
    const QJsonArray commands = lines[5]["commands"].toArray();
    QCOMPARE(commands.size(), 7);
    QCOMPARE(commands[1].toObject()["title"].toString(), QString("Replay setup"));
    QCOMPARE(commands[1].toObject()["enabled"].toBool(), false);  // no longer onboarded
  }

  void unknownOpIsAUsageError() {
    int code = -1;
    QVERIFY(run({"fly"}, &code).isEmpty());
    QCOMPARE(code, 2);
  }

  void resourcesComeFromTheEnvironmentElseBesideTheBinary() {
    // The variable is taken as it is; the folder need not exist.
    qputenv("VESSIK_RESOURCES", "/somewhere/res");
    QCOMPARE(vessik::app::resourcesFolder(), QString("/somewhere/res"));
    qunsetenv("VESSIK_RESOURCES");
    // No "resources" beside this test program: the installed layout.
    const QDir binary(QCoreApplication::applicationDirPath());
    // The cleaned path has its ".." resolved: a program in /opt/bin would look in
    // /opt/share/vessik.
    QCOMPARE(vessik::app::resourcesFolder(), QDir::cleanPath(binary.filePath("../share/vessik")));
  }
};

// No GUI application is needed here, as the windows live in the child process.
QTEST_GUILESS_MAIN(ShellToolTest)
#include "shell_tool_test.moc"
