// vessik-app-tool desk, desk-lines and folder-look: the desk over fixture volumes and the real
// engine on virtual time, its words for a given state, and the first look at a folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "../tool_status.hpp"
#include "support/program_path.hpp"

// Runs the built vessik-app-tool as a process of its own and checks the JSON objects it prints,
// one to a line. A case lays out files with write(), starts the program through tool(), and picks
// lines by key using with(). The temporary folder belongs to the test object, which Qt Test keeps
// for all the cases, so they stay apart by using different names inside it.
class DeskToolTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  QString path(const QString& name) const { return dir.filePath(name); }
  void write(const QString& name, const QByteArray& bytes) {
    // Opening a file does not make its parent folders, so they come first. The QFile closes on
    // return, which puts the bytes on disk before the tool starts.
    QDir().mkpath(QFileInfo(path(name)).path());
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QList<QJsonObject> tool(const QStringList& args, int* code = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set over the inherited environment, so the tool keeps its settings and data in the temporary
    // folder and not in the user's own.
    env.insert("XDG_CONFIG_HOME", path("config"));
    env.insert("XDG_DATA_HOME", path("data"));
    process.setProcessEnvironment(env);
    process.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL), args);
    process.waitForFinished(60000);
    // A caller that does not ask for the status expects 0.
    const int status =
        vessik::app::test::statusOf(process, code ? std::nullopt : std::optional<int>(0));
    if (code) *code = status;
    QList<QJsonObject> lines;
    // The split leaves an empty piece after the last newline, which is skipped. A line that is not
    // a JSON object still counts, as an empty one, so the size checks notice stray output.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
    return lines;
  }
  // Keeps the printed order, so first() and last() are the earliest and latest lines with that
  // key.
  static QList<QJsonObject> with(const QList<QJsonObject>& lines, const QString& key) {
    QList<QJsonObject> out;
    for (const QJsonObject& line : lines)
      if (line.contains(key)) out.append(line);
    return out;
  }

 private Q_SLOTS:
  void theDeskGreetsCountsAndLetsACardGo() {
    for (const char* name : {"A.JPG", "B.JPG"})
      write(QString("media/CARD/DCIM/100MEDIA/") + name, name);
    QDir().mkpath(path("media/DRIVE"));
    int code = -1;
    const QList<QJsonObject> lines =
        tool({"desk", "--store", path("store"), "--card", "CARD=" + path("media/CARD"), "--drive",
              "DRIVE=" + path("media/DRIVE"), "--at", "3:unplug:CARD"},
             &code);
    QCOMPARE(code, 0);
    QVERIFY(!lines.isEmpty());
    // The desk wakes at 0.7 s with the greeting, the card comes at 0.82 s.
    const QList<QJsonObject> awake = with(lines, "asleep");
    QVERIFY(!awake.isEmpty());
    QCOMPARE(awake.first()["t"].toDouble(), 0.7);
    const QList<QJsonObject> guests = with(lines, "guest");
    // At least two lines, so that the arrival and the finished count are separate reports.
    QVERIFY(guests.size() >= 2);
    QCOMPARE(guests.first()["t"].toDouble(), 0.82);
    const QJsonObject counted = guests.last()["guest"].toObject();
    QCOMPARE(counted["counting"].toBool(), false);
    QCOMPARE(counted["newCount"].toInt(), 2);
    QCOMPARE(counted["title"].toString(), QString("Camera"));
    QCOMPARE(with(lines, "left").size(), 1);
    const QJsonObject end = lines.last()["end"].toObject();
    QVERIFY(end["guests"].toArray().isEmpty());
    QCOMPARE(end["copyRows"].toArray().size(), 1);
    QCOMPARE(end["drivesSentence"].toString().left(13), QString("I see 1 drive"));
    // The card was only looked at, never carried, so the store must hold no Journal folder.
    QVERIFY(!QDir(path("store/Journal")).exists());
  }

  void deskLinesSpeakForAState() {
    // The card with nothing new is given first on purpose: Sony, with 4 new, has to move ahead of
    // it.
    const QList<QJsonObject> lines =
        tool({"desk-lines",
              R"({"guests":[{"path":"/m/a","title":"GoPro","newCount":0},)"
              R"({"path":"/m/b","title":"Sony","newCount":4}],"now":1700000000,"copies":1})"});
    QCOMPARE(lines.size(), 1);
    const QJsonObject out = lines.first();
    QCOMPARE(out["line"].toString(), QString("Sony first, then GoPro."));
    QCOMPARE(out["arrivals"].toString(), QString("2 ARRIVALS"));
    QCOMPARE(out["order"].toArray().first().toString(), QString("/m/b"));
    QCOMPARE(out["primary"].toString(), QString("/m/b"));
    // A missing key would read as undefined and fail here, so the tool must print an explicit
    // null.
    QVERIFY(out["drivesSentence"].isNull());
  }

  void folderLookCountsWithoutReading() {
    for (int i = 0; i < 3; ++i) write(QString("folder/f%1.jpg").arg(i), "x");
    // "2021-03" and "2021-3 Rome" both name March 2021, which gives the overlap of 2 below.
    QDir().mkpath(path("folder/2021-03"));
    QDir().mkpath(path("folder/2021-3 Rome"));
    const QList<QJsonObject> lines = tool({"folder-look", path("folder")});
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first()["files"].toInt(), 3);
    QCOMPARE(lines.first()["folders"].toInt(), 2);
    QCOMPARE(lines.first()["overlapping"].toInt(), 2);
    QCOMPARE(lines.first()["summary"].toString(), QString("2 month folders overlap."));
  }
};

// No display is needed, since the program under test runs in its own process.
QTEST_GUILESS_MAIN(DeskToolTest)
#include "desk_tool_test.moc"
