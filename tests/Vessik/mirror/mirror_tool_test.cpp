// vessik-app-tool mirror: a replayed comparison and mirror on virtual time, giving way to a card
// run and stopped, and the words of a real comparison by name.
#include <QTemporaryDir>
#include <fstream>

#include "app_test.hpp"
#include "app_tool_run.hpp"
#include "engine/core/json.hpp"

using namespace vessik;

namespace {

// Puts the mirror subcommand ahead of the arguments and returns the output as parsed JSON, one
// value per line in printed order.
std::vector<json::Value> runTool(const QStringList& args) {
  return app::test::runAppToolOk(QStringList{"mirror"} + args).lines;
}

/// The first line holding key (and value, when given), or null.
json::Value lineWith(const std::vector<json::Value>& lines, const std::string& key,
                     const json::Value& value = json::Value()) {
  // A null value means that any line with the key will do, so a search for a key that holds null
  // cannot be told from a search for the key alone.
  for (const json::Value& line : lines)
    if (line.contains(key) && (value.is_null() || line[key] == value)) return line;
  // Null stands for "no such line"; the tests rely on it to show that something was not reported.
  return json::Value();
}

// Makes the parent folders first, since ofstream does not. The unnamed stream closes at the end of
// the statement, so the file is complete on return.
void write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

}  // namespace

class MirrorToolTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Times add up on the virtual clock: the comparison is replayed to its plan at 10, the copy is
  // asked for at that moment, and the stop comes 3.5 later, at 13.5.
  void aReplayGivesWayToACardRunAndStops() {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    // The two drives stay empty folders; the files and sizes reported come from the replay scripts
    // below.
    std::filesystem::create_directories(root / "media/A");
    std::filesystem::create_directories(root / "media/B");
    write(
        root / "compare.jsonl",
        R"({"t":0.5,"progress":{"label":"A","bytesRead":10,"bytesToRead":100,"filesRead":1,"filesToRead":10}})"
        "\n"
        R"({"t":10,"plan":{"a":{"copy":1,"label":"x","url":"file:///x"},"b":{"copy":2,"label":"y","url":"file:///y"},"bytesOnA":0,"bytesOnB":10,"clashesOnA":[],"clashesOnB":[],"filesOnA":0,"filesOnB":1,"missingOnA":[{"path":"d/f.jpg","size":10}],"missingOnB":[],"skippedOnA":[],"skippedOnB":[]}})"
        "\n");
    write(
        root / "mirror.jsonl",
        R"({"t":1,"event":"progress","version":1,"bytesDone":5,"bytesTotal":10,"mbPerSecond":0,"secondsLeft":0})"
        "\n"
        R"({"t":6,"copiedToA":1,"copiedToB":0,"bytesCopied":10,"failed":[]})"
        "\n");
    const auto lines = runTool(
        {"--drive", QString::fromStdString((root / "media/A").string()).prepend("A="), "--drive",
         QString::fromStdString((root / "media/B").string()).prepend("B="), "--carrier", "B=FX3",
         "--replay-compare", QString::fromStdString((root / "compare.jsonl").string()),
         "--replay-mirror", QString::fromStdString((root / "mirror.jsonl").string()), "--do",
         "compare", "--do", "copy", "--do", "+3.5:stop"});
    // Must come before lines.back() further down, which is undefined on an empty vector.
    QVERIFY(!lines.empty());
    QCOMPARE(lineWith(lines, "reading")["t"].get<double>(), 0.5);
    QCOMPARE(lineWith(lines, "stage", "compared")["t"].get<double>(), 10.0);
    // Inactive: the comparison is told.
    QCOMPARE(lineWith(lines, "notification")["notification"]["title"].get<std::string>(),
             std::string("Compared A and B"));
    // The card run holds the mirror from the start of the copy: its progress never comes.
    QCOMPARE(lineWith(lines, "waitingFor", "FX3")["t"].get<double>(), 10.0);
    // The 5 of 10 is the progress line of mirror.jsonl at t 1, well within the 3.5 before the
    // stop. Its absence therefore shows the hold, not merely an early stop.
    QVERIFY(lineWith(lines, "copying", json::parse(R"({"done":5,"total":10})")).is_null());
    QCOMPARE(lineWith(lines, "problem", "Stopped.")["t"].get<double>(), 13.5);
    // Stopping returns to the compared stage, with the plan still there to copy from.
    QCOMPARE(lines.back()["stage"].get<std::string>(), std::string("compared"));
  }

  // No replay here: real files are compared. x.jpg holds 5 bytes and B is given 4 free, so the
  // copy is one byte short of fitting.
  void wordsOfARealComparisonByName() {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    write(root / "media/A/2023/x.jpg", "hello");
    // A file inside a photo library package. The package is left alone as a whole, so the ready
    // line counts 1 file, not 2, and names the library without its extension.
    write(root / "media/A/Photos Library.photoslibrary/db", "db");
    std::filesystem::create_directories(root / "media/B");
    const auto lines =
        runTool({"--drive", QString::fromStdString((root / "media/A").string()).prepend("A="),
                 "--drive", QString::fromStdString((root / "media/B").string()).prepend("B="),
                 "--free", "B=4", "--active", "--do", "compare", "--do", "words", "--do", "copy"});
    QCOMPARE(lineWith(lines, "readyLine")["readyLine"].get<std::string>(),
             std::string("Copy 1 to B"));
    QCOMPARE(lineWith(lines, "roomLine:2")["roomLine:2"]["fits"].get<bool>(), false);
    QCOMPARE(lineWith(lines, "hasRoom")["hasRoom"].get<bool>(), false);
    QCOMPARE(lineWith(lines, "driveFacts:1")["driveFacts:1"]["leftAlone"][0].get<std::string>(),
             std::string("Photos Library"));
    // Shown and in front: no notification; no room on B: the copy never starts.
    QVERIFY(lineWith(lines, "notification").is_null());
    // The copy was asked for by the last step, so both the missing stage and the missing file on B
    // show that it was refused.
    QVERIFY(lineWith(lines, "stage", "copying").is_null());
    QVERIFY(!std::filesystem::exists(root / "media/B/2023/x.jpg"));
  }
};

VESSIK_APP_TEST_MAIN(MirrorToolTest)
#include "mirror_tool_test.moc"
