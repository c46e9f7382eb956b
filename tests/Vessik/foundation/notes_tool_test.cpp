// vessik-app-tool notes: jobs run one after another by the real queue, with the stand-in
// describer; each line of output is one JSON value.
#include <QProcess>
#include <fstream>

#include "app_test.hpp"
#include "app_tool_run.hpp"
#include "engine/core/json.hpp"
#include "support/program_path.hpp"

using namespace vessik;
using namespace vessik::app::test;

// Starts the app tool's notes command as a child process and checks the JSON lines it prints, the
// files it leaves and its exit code. Small fake photo folders are made on disk first, then their
// paths go to the tool as labelled jobs. The output is read in order, because the sequence of ends
// and the content of the last line are part of what is checked.
class NotesToolTest : public QObject {
  Q_OBJECT

  static std::vector<json::Value> run(const QStringList& args) {
    return runAppToolOk(QStringList{"notes"} + args).lines;
  }

  // Fills a "2024" subfolder with count files named IMG_0.JPG upward. They hold plain text, not
  // image data, and the text differs from file to file.
  static void photos(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder / "2024");
    for (int i = 0; i < count; ++i)
      std::ofstream(folder / "2024" / ("IMG_" + std::to_string(i) + ".JPG")) << "photo " << i;
  }

 private Q_SLOTS:
  void jobsRunInTurnAndEndWhenTheQueueIsEmpty() {
    TestFolders folders;
    photos(folders.path("a"), 3);
    photos(folders.path("b"), 2);
    const QString a = QString::fromStdString(folders.path("a").string());
    const QString b = QString::fromStdString(folders.path("b").string());
    const auto lines =
        run({"--job", "A=" + a + ",B=" + b, "--job", "C=" + b, "--describe-seconds", "0"});
    QVERIFY(!lines.empty());
    std::vector<std::string> statuses;
    std::vector<std::string> ends;
    for (const auto& line : lines) {
      // A status can also be null, so the type is tested before the text is taken out.
      if (line.contains("status") && line["status"].is_string())
        statuses.push_back(line["status"].get<std::string>());
      // Leaving out "working" keeps just the lines that close a job, one entry for each end.
      if (line.contains("state") && line["state"]["kind"] != "working")
        ends.push_back(line["job"].get<std::string>() + " " +
                       line["state"]["kind"].get<std::string>());
    }
    // The first job holds two folders but ends once, under the label of its first folder, so B has
    // no entry of its own.
    QCOMPARE(ends, (std::vector<std::string>{"A done", "C done"}));
    // The total of 3 is the photo count of folder A, not the 5 of A and B together. The one still
    // waiting is job C.
    QVERIFY(std::find(statuses.begin(), statuses.end(),
                      "Writing library notes on A and B \u00B7 0 of 3 \u00B7 1 more waiting") !=
            statuses.end());
    // The last line must carry the status key with a null value; a line without the key would not
    // pass.
    QVERIFY(lines.back().contains("status") && lines.back()["status"].is_null());
    QVERIFY(std::filesystem::exists(folders.path("a") / "Vessik Notes" / "catalog.jsonl"));
    QVERIFY(std::filesystem::exists(folders.path("b") / "Vessik Notes" / "catalog.jsonl"));
  }

  void badArgumentsAreRefused() {
    QProcess tool;
    // "nolabel" has no "=", so it cannot be split into a label and a path.
    tool.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL), {"notes", "--job", "nolabel"});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 2);
  }
};

VESSIK_APP_TEST_MAIN(NotesToolTest)
#include "notes_tool_test.moc"
