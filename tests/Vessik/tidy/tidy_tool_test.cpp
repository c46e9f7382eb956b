// vessik-app-tool tidy: the Tidier with the real engine, driven by actions, printing its changes.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../tool_status.hpp"
#include "support/program_path.hpp"

namespace {

// One finished run of the tool. Without a run the code stays -1, which matches neither the 0 nor
// the 1 the tests expect.
struct Output {
  int code = -1;
  QList<QJsonObject> lines;
  // Cuts each matching line down to the one key and writes it as compact JSON, so tests compare
  // whole strings and ignore other keys on the line. The result keeps output order, so comparing
  // the full list also checks the sequence.
  QStringList with(const QString& key) const {
    QStringList out;
    for (const QJsonObject& line : lines)
      if (line.contains(key))
        out.append(QString::fromUtf8(
            QJsonDocument(QJsonObject{{key, line[key]}}).toJson(QJsonDocument::Compact)));
    return out;
  }
  // The final state is the "end" object of the last line. With no output, or another kind of last
  // line, this gives an empty object, so the comparisons fail instead of reading past the list.
  QJsonObject end() const {
    return lines.isEmpty() ? QJsonObject() : lines.last()["end"].toObject();
  }
};

}  // namespace

// One object runs all the slots, so they share this directory. Each test therefore writes its
// clips under its own folder name.
class TidyToolTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  QString path(const QString& rel) const { return dir.path() + "/" + rel; }

  // Each clip is one byte longer than the one before (100, 101, 102 for three), so no two have the
  // same contents.
  void writeFiles(const QString& folder, int count) {
    std::filesystem::create_directories(path(folder).toStdString());
    for (int i = 0; i < count; ++i) {
      std::ofstream out((path(folder) + "/clip" + QString::number(i) + ".mov").toStdString());
      out << std::string(static_cast<std::size_t>(100 + i), 'x');
    }
  }

  // Blocks until the tool exits or 60 seconds pass. A line that is not a JSON object becomes an
  // empty object and still counts in lines.
  Output run(const QStringList& args, const QString& command = "tidy") {
    QProcess process;
    process.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL), QStringList{command} + args);
    process.waitForFinished(60'000);
    Output out;
    out.code = vessik::app::test::statusOf(process);
    // Output that ends in a newline leaves an empty last piece after the split, which is not a
    // line.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) out.lines.append(QJsonDocument::fromJson(line).object());
    return out;
  }

 private Q_SLOTS:
  void aCopyFromCheckInToHandBack() {
    writeFiles("Shoot", 3);
    const Output out =
        run({"--store", path("store"), "--watch", "stageLine", "--watch", "prefixFor:gopro",
             "--saved-prefixes", "{\"gopro\":\"HERO\"}", "checkin:" + path("Shoot"),
             "set:undated=\"fileDate\"", "set:undated=\"fileDate\"", "carry"});
    QCOMPARE(out.code, 0);
    QCOMPARE(out.with("stage"), (QStringList{"{\"stage\":\"checkIn\"}", "{\"stage\":\"plan\"}",
                                             "{\"stage\":\"carry\"}", "{\"stage\":\"handBack\"}"}));
    // The scan, one plan after it, one after the answer (the equal answer plans nothing), the
    // carry.
    QCOMPARE(out.with("job").size(), 4);
    QCOMPARE(out.with("sleep").size(), 4);
    QVERIFY(out.with("watch").contains(
        "{\"watch\":{\"name\":\"prefixFor:gopro\",\"value\":\"HERO\"}}"));
    // The clips hold nothing but the letter x, so none says when it was shot and all 3 are
    // counted.
    QVERIFY(
        out.with("watch").contains("{\"watch\":{\"name\":\"stageLine\",\"value\":\"3 files don't "
                                   "say when they were shot.\"}}"));
    QCOMPARE(out.with("notification").size(), 1);
    QCOMPARE(out.end()["stage"].toString(), QString("handBack"));
    QCOMPARE(out.end()["summary"].toObject()["placed"].toInt(), 3);
    QCOMPARE(out.end()["recents"].toArray().size(), 1);
    QVERIFY(QFile::exists(path("store/tidies.json")));
  }

  void aHeldScanStoppedGoesBackToIdle() {
    writeFiles("Held", 2);
    // The order matters: stop comes while the scan is still held, and the release after it must
    // not bring the tidy back from idle.
    const Output out =
        run({"--hold", "scan", "--active", "checkin:" + path("Held"), "stop", "release:scan"});
    QCOMPARE(out.code, 0);
    QCOMPARE(out.end()["stage"].toString(), QString("idle"));
    QCOMPARE(out.end()["problem"].toString(), QString("Stopped."));
    QVERIFY(out.with("notification").isEmpty());
  }

  // tidy-state: a Tidier from a fixture answers by name; the fixture says which folders are
  // camera cards and how much room a volume has.
  void aFixtureAnswersByName() {
    // The card is given as a file URL with a trailing slash and the source as a plain path. They
    // must still match for canReorganizeInPlace to be false.
    const QString handedBack = R"({"stage":"handBack","source":"/data/Card","mode":"inPlace",
        "scan":{"files":[{"rel":"a.jpg","size":5,"date":"2024-05-03T10:00:00Z"}]},
        "plan":{"mode":"inPlace","moves":[{"from":"a.jpg","to":"2024/a.jpg"}]},
        "summary":{"mode":"inPlace","placed":1},"now":"2024-05-04T10:00:00Z",
        "cameraCards":["file:///data/Card/"],"free":{"/data":1000}})";
    Output out =
        run({handedBack, "canReorganizeInPlace", "splitSuggestions", "receipt", "stageLine"},
            "tidy-state");
    QCOMPARE(out.code, 0);
    QCOMPARE(out.lines.size(), 4);
    QCOMPARE(out.lines[0]["canReorganizeInPlace"].toBool(), false);
    QCOMPARE(out.lines[1]["splitSuggestions"].toArray().size(), 0);
    // The tidy is in place, so the receipt gives the source folder as the destination too.
    QVERIFY(out.lines[2]["receipt"].toString().startsWith(
        "Vessik tidied /data/Card\nInto /data/Card\n"));
    QVERIFY(out.lines[2]["receipt"].toString().contains("2024/a.jpg"));
    QCOMPARE(out.lines[3]["stageLine"].toString(), QString("Every file is accounted for."));

    // Off the card the folder can be tidied in place; a fixture in a file reads the same.
    QFile file(path("fixture.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"source":"/data/Other","cameraCards":["/data/Card"]})");
    file.close();
    out = run({path("fixture.json"), "canReorganizeInPlace"}, "tidy-state");
    QCOMPARE(out.lines.value(0)["canReorganizeInPlace"].toBool(), true);

    // A name it does not know, a fixture that is not JSON: an error line, status 1.
    out = run({"{}", "dance"}, "tidy-state");
    QCOMPARE(out.code, 1);
    QCOMPARE(out.lines.value(0)["error"].toString(), QString("no watch dance"));
    out = run({"{not json", "stage"}, "tidy-state");
    QCOMPARE(out.code, 1);
    QVERIFY(out.lines.value(0).contains("error"));
  }

  void aBadActionSaysSo() {
    const Output out = run({"dance"});
    QCOMPARE(out.code, 1);
    QCOMPARE(out.lines.first()["error"].toString(), QString("no action dance"));
  }
};

// The guiless main needs no display, since the tool runs as its own process.
QTEST_GUILESS_MAIN(TidyToolTest)
#include "tidy_tool_test.moc"
